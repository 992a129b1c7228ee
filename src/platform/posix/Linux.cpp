// Linux.cpp - the POSIX layer's variant for Linux (posix/Variant.h).
#include "platform/posix/Variant.h"

#include "platform/posix/SystemCalls.h"

#include <cerrno>

namespace tolvane::sys {

std::string_view ExecutablePath(char* Buffer, std::size_t Size) {
  // The kernel names the running program's file.
  const ssize_t Length = SystemCalls.readlink("/proc/self/exe", Buffer, Size);
  return Length > 0 ? std::string_view(Buffer, static_cast<std::size_t>(Length)) : std::string_view();
}

namespace {

// A new descriptor of the socket that Path names when the process holds it among its first 1024 descriptors
// (/dev/stdin, /dev/fd/N, /proc/self/fd/N handed over as a socket); -1 when Path names none of them.
int InheritedSocket(const std::string& Path) {
  struct stat Named, Own;
  if (SystemCalls.stat(Path.c_str(), &Named) != 0 || !S_ISSOCK(Named.st_mode))
    return -1;
  for (int Fd = 0; Fd < 1024; ++Fd)
    if (SystemCalls.fstat(Fd, &Own) == 0 && Own.st_dev == Named.st_dev && Own.st_ino == Named.st_ino)
      return SystemCalls.fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  return -1;
}

} // namespace

int ReopenHeld(const std::string& Path, int OpenError) {
  // Linux opens a file again through /proc/self/fd/N (and /dev/stdin, /dev/fd/N, which lead there), but not
  // a socket: that open fails with ENXIO.
  return OpenError == ENXIO ? InheritedSocket(Path) : -1;
}

} // namespace tolvane::sys
