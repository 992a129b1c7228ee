// ChildProcess.cpp - child processes, their output and searchd's signal on a POSIX system.
#include "platform/ChildProcess.h"

#include "platform/posix/SystemCalls.h"

#include <cstring>

extern char** environ; // the environment the children are given: this process's

namespace tolvane::sys {

namespace {

// A descriptor closed when a child is started, so that no child holds what another reads.
void CloseOnExec(int Fd) {
  // F_SETFD fails only for a descriptor that is not open, and this one is.
  static_cast<void>(SystemCalls.fcntl(Fd, F_SETFD, FD_CLOEXEC));
}

// A pseudo-terminal: its side that this process reads into Read, the side the child writes to into Write; both
// -1 where the system gives none.
void OpenTerminal(int& Read, int& Write) {
  const int Master = SystemCalls.posix_openpt(O_RDWR | O_NOCTTY);
  if (Master == -1)
    return;
  CloseOnExec(Master);
  const char* Name =
      SystemCalls.grantpt(Master) == 0 && SystemCalls.unlockpt(Master) == 0 ? SystemCalls.ptsname(Master) : nullptr;
  const int Slave = Name == nullptr ? -1 : SystemCalls.open(Name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (Slave == -1) {
    SystemCalls.close(Master);
    return;
  }
  Read = Master;
  Write = Slave;
}

} // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& Arguments, const TOptions& Options) {
  // A child's status is kept for waitpid only where SIGCHLD is not ignored, as a parent may have left it.
  SystemCalls.signal(SIGCHLD, SIG_DFL);
  // The file of standard output made here, so that one that cannot be is told as such.
  int File = -1;
  if (!Options.OutputFile.empty()) {
    File = Uninterrupted(
        [&] { return SystemCalls.open(Options.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    if (File == -1) {
      FError = "cannot write " + Options.OutputFile + ": " + std::strerror(errno);
      return;
    }
  }
  int Read = -1, Write = -1;
  if (Options.Terminal)
    OpenTerminal(Read, Write);
  FTerminal = Read != -1;
  if (!FTerminal) {
    int Fds[2];
    if (SystemCalls.pipe(Fds) != 0) {
      FError = "cannot make a pipe for " + Arguments[0] + ": " + std::strerror(errno);
      if (File != -1)
        SystemCalls.close(File);
      return;
    }
    Read = Fds[0];
    Write = Fds[1];
    CloseOnExec(Read);
    CloseOnExec(Write);
  }
  // Read without waiting, so that Read() takes what there is; F_SETFL fails only for a descriptor not open.
  static_cast<void>(SystemCalls.fcntl(Read, F_SETFL, O_NONBLOCK));

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, File != -1 ? File : Write, 1);
  posix_spawn_file_actions_adddup2(&Actions, Write, 2);
  // This process ignores SIGPIPE, which a child would inherit: its own children (the commands of a pipeline)
  // would then meet a closed pipe as an error to report rather than as their end.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t Defaults, Mask;
  sigemptyset(&Defaults);
  sigaddset(&Defaults, SIGPIPE);
  sigaddset(&Defaults, SIGXFSZ);
  sigemptyset(&Mask);
  posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  posix_spawnattr_setsigmask(&Attributes, &Mask);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> Words;
  for (const std::string& Argument : Arguments)
    Words.push_back(const_cast<char*>(Argument.c_str()));
  Words.push_back(nullptr);
  pid_t Pid = -1;
  const int Failed = SystemCalls.posix_spawnp(&Pid, Words[0], &Actions, &Attributes, Words.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  // The child holds its side now; this process keeps its own alone, so that the end of the child's writers
  // ends what it reads.
  SystemCalls.close(Write);
  if (File != -1)
    SystemCalls.close(File);
  if (Failed != 0) {
    SystemCalls.close(Read);
    FTerminal = false;
    FError = "cannot run " + Arguments[0] + ": " + std::strerror(Failed);
    return;
  }
  FPid = Pid;
  FOutput = Read;
}

TChildProcess::~TChildProcess() {
  if (Started() && !Ended()) {
    // SIGKILL ends it at once and for certain, so that the wait is short.
    SystemCalls.kill(static_cast<pid_t>(FPid), SIGKILL);
    int Status = 0;
    Uninterrupted([&] { return SystemCalls.waitpid(static_cast<pid_t>(FPid), &Status, 0); });
  }
  CloseOutput();
}

void TChildProcess::CloseOutput() {
  if (FOutput != -1)
    SystemCalls.close(FOutput);
  FOutput = -1;
}

std::string TChildProcess::Read() {
  std::string Got;
  char Buffer[4096];
  // At most 64 KiB at a time, so that a child that writes without end does not hold its reader here.
  while (FOutput != -1 && Got.size() < 65536) {
    const ssize_t Count = Uninterrupted([&] { return SystemCalls.read(FOutput, Buffer, sizeof Buffer); });
    if (Count > 0) {
      Got.append(Buffer, static_cast<std::size_t>(Count));
      continue;
    }
    if (Count == -1 && errno == EAGAIN)
      break;
    // The end: 0 from a pipe, EIO from a pseudo-terminal once the last writer has closed it; any other error
    // leaves nothing more to read either.
    CloseOutput();
  }
  return Got;
}

std::optional<int> TChildProcess::Ended() {
  if (!FStatus && Started()) {
    int Status = 0;
    if (Uninterrupted([&] { return SystemCalls.waitpid(static_cast<pid_t>(FPid), &Status, WNOHANG); }) == FPid)
      FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  return FStatus;
}

std::vector<bool> WaitReadable(const std::vector<int>& Fds, int TimeoutMs) {
  std::vector<pollfd> Polled;
  for (const int Fd : Fds)
    Polled.push_back({Fd, POLLIN, 0}); // poll passes over a negative descriptor
  std::vector<bool> Readable(Fds.size(), false);
  if (Uninterrupted([&] { return SystemCalls.poll(Polled.data(), Polled.size(), TimeoutMs); }) > 0)
    for (std::size_t I = 0; I < Polled.size(); ++I)
      Readable[I] = (Polled[I].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return Readable;
}

bool SendHangup(std::int64_t Pid, std::string& Error) {
  // kill takes 0 and negative numbers for groups of processes: never such a number here.
  if (Pid <= 0) {
    Error = "no process " + std::to_string(Pid);
    return false;
  }
  if (SystemCalls.kill(static_cast<pid_t>(Pid), SIGHUP) == 0)
    return true;
  Error = std::strerror(errno);
  return false;
}

std::optional<TTerminalSize> StdErrorTerminal() {
  if (!SystemCalls.isatty(STDERR_FILENO))
    return std::nullopt;
  winsize Size{};
  // A terminal that does not tell its size is taken for the usual 80 by 24.
  if (SystemCalls.ioctl(STDERR_FILENO, TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0 || Size.ws_row == 0)
    return TTerminalSize{80, 24};
  return TTerminalSize{Size.ws_col, Size.ws_row};
}

} // namespace tolvane::sys
