// ChildProcess.h - what tolvane-search index needs of the system to run indexer and indextool: child processes
// whose output this process reads as it comes, a signal to a running searchd, and the size of the terminal that
// standard error shows.
//
// POSIX systems only, as the rest of the search server (posix/ChildProcess.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::sys {

// A child process, started when made: its standard input /dev/null, its standard output and standard error into
// one descriptor that this process reads (Output), or its standard output into a file and standard error alone
// into that descriptor. A child still running when its owner is freed is sent SIGTERM and waited for, so that
// none outlives the command that started it.
class TChildProcess {
public:
  struct TOptions {
    // Standard output and standard error on a pseudo-terminal, so that the child writes what it writes to a
    // terminal (indexer shows its progress to a terminal alone); on a pipe where the system gives none.
    bool Terminal = false;
    // The file standard output goes into, created or emptied; empty: into Output, with standard error.
    std::string OutputFile;
  };

  // Runs Arguments[0], looked for on the PATH when it holds no slash, with the environment of this process
  // and the signals that it ignores (SIGPIPE) at their defaults. Started() false, and why in Error(), when it
  // cannot be run.
  TChildProcess(const std::vector<std::string>& Arguments, const TOptions& Options);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return FPid > 0; }
  const std::string& Error() const { return FError; }
  // Whether the child writes to a pseudo-terminal.
  bool OnTerminal() const { return FTerminal; }

  // The descriptor to wait on (WaitReadable); -1 once everything has been read.
  int Output() const { return FOutput; }
  // What the child has written and this process not yet read, as much as there is without waiting; once the
  // last writer has closed it, Output() becomes -1.
  std::string Read();

  // The child's status once it has ended: its exit status, or 128 and the number of the signal that ended it;
  // nothing while it runs. Asked again, the same.
  std::optional<int> Ended();

  std::int64_t Pid() const { return FPid; }

private:
  void CloseOutput();

  std::int64_t FPid = -1;
  int FOutput = -1;
  bool FTerminal = false;
  std::optional<int> FStatus;
  std::string FError;
};

// Waits until one of the descriptors (-1 for none) can be read, or has been closed by its last writer, or until
// TimeoutMs milliseconds have passed; which ones can.
std::vector<bool> WaitReadable(const std::vector<int>& Fds, int TimeoutMs);

// Sends SIGHUP to the process Pid; false, and why in Error, when it cannot (no such process, or one of another
// user).
bool SendHangup(std::int64_t Pid, std::string& Error);

// The columns and rows of the terminal that standard error shows; nothing when it shows none.
struct TTerminalSize {
  int Columns = 0, Rows = 0;
};
std::optional<TTerminalSize> StdErrorTerminal();

} // namespace tolvane::sys
