// Server.cpp - the search server's services of a POSIX system.
#include "platform/Server.h"

#include "platform/posix/SystemCalls.h"

#include <arpa/inet.h> // inet_ntop
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tolvane::sys {

int ListenTcp(const std::string& Host, int Port, std::string& Error) {
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  Hints.ai_flags = AI_PASSIVE;
  addrinfo* Found = nullptr;
  const int Resolved = SystemCalls.getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &Found);
  if (Resolved != 0) {
    Error = "cannot resolve " + Host + ": " + gai_strerror(Resolved);
    return -1;
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> Addresses(Found, freeaddrinfo);
  Error.clear();
  for (const addrinfo* At = Found; At != nullptr; At = At->ai_next) {
    const int Fd = SystemCalls.socket(At->ai_family, At->ai_socktype | SOCK_CLOEXEC, At->ai_protocol);
    if (Fd == -1) {
      Error = std::strerror(errno);
      continue;
    }
    // A server restarted at once takes its port again, while the connections of the last one time out.
    const int Yes = 1;
    SystemCalls.setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof Yes);
    if (SystemCalls.bind(Fd, At->ai_addr, At->ai_addrlen) == 0 && SystemCalls.listen(Fd, SOMAXCONN) == 0)
      return Fd;
    Error = std::strerror(errno);
    SystemCalls.close(Fd);
  }
  Error = "cannot listen on " + Host + ":" + std::to_string(Port) + ": " + Error;
  return -1;
}

std::string AddressText(const void* Address) {
  char Text[INET6_ADDRSTRLEN] = "-";
  const auto* Socket = static_cast<const sockaddr*>(Address);
  if (Socket != nullptr && Socket->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(Socket)->sin_addr, Text, sizeof Text);
  else if (Socket != nullptr && Socket->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(Socket)->sin6_addr, Text, sizeof Text);
  return Text;
}

namespace {

sigset_t StopSignals() {
  sigset_t Signals;
  sigemptyset(&Signals);
  sigaddset(&Signals, SIGINT);
  sigaddset(&Signals, SIGTERM);
  return Signals;
}

} // namespace

void HoldStopSignals() {
  const sigset_t Signals = StopSignals();
  SystemCalls.pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
}

int WaitForStop() {
  const sigset_t Signals = StopSignals();
  int Signal = 0;
  // sigwait fails only for a set of no signals, which this is not.
  while (SystemCalls.sigwait(&Signals, &Signal) != 0) { // GCOVR_EXCL_BR_LINE: see above
  }
  return Signal;
}

std::optional<int> TakeStop() {
  const sigset_t Signals = StopSignals();
  const timespec Now = {0, 0};
  const int Signal = Uninterrupted([&] { return SystemCalls.sigtimedwait(&Signals, nullptr, &Now); });
  return Signal > 0 ? std::optional<int>(Signal) : std::nullopt;
}

std::string ProgramPath() {
  char Path[4096];
  // Linux's name of the program's file; elsewhere there is none, and nothing is told.
  const ssize_t Length = SystemCalls.readlink("/proc/self/exe", Path, sizeof Path);
  // GCOVR_EXCL_BR_START: the tests run on Linux, with /proc, from a folder of a path far shorter than 4096 bytes
  return Length > 0 && static_cast<std::size_t>(Length) < sizeof Path
             ? std::string(Path, static_cast<std::size_t>(Length))
             : std::string();
  // GCOVR_EXCL_BR_STOP
}

std::optional<std::int64_t> FileModified(const std::string& Path) {
  struct stat Info;
  if (SystemCalls.stat(Path.c_str(), &Info) != 0)
    return std::nullopt;
  return static_cast<std::int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
}

} // namespace tolvane::sys
