// ChildProcessTest.cpp - the children of tolvane-search index as the system runs them: their output read as it
// comes, on a pseudo-terminal or a pipe (and a pipe where no pseudo-terminal can be had), their statuses, the
// signals they start with, a child that cannot be run, one left running, searchd's SIGHUP and the terminal's size;
// failures made through the table of system calls.
#include "platform/ChildProcess.h"
#include "platform/posix/SystemCalls.h"

#include "TempFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tolvane::sys {
namespace {

struct TChildren : ::testing::Test {
  TSystemCalls Saved = SystemCalls;
  ~TChildren() override { SystemCalls = Saved; }
};

// What a child wrote, once it has ended and all it wrote has been read; its status in Status.
std::string RunToEnd(TChildProcess& Child, int& Status) {
  std::string Got;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((Child.Output() != -1 || !Child.Ended()) && std::chrono::steady_clock::now() < Deadline) {
    WaitReadable({Child.Output()}, 50);
    Got += Child.Read();
  }
  Status = Child.Ended().value_or(-1);
  return Got;
}

std::vector<std::string> Shell(const std::string& Script) { return {"sh", "-c", Script}; }

// Fakes of calls with "...", functions: GCC makes no function pointer of such a lambda.
int FailingOpen(const char*, int, ...) { return errno = EMFILE, -1; }
int NoTerminal(int, unsigned long, ...) { return errno = ENOTTY, -1; }
// The terminal's size as TIOCGWINSZ gives it.
template <int Columns, int Rows> int SizeOf(int, unsigned long Request, ...) {
  va_list Arguments;
  va_start(Arguments, Request);
  winsize* Size = va_arg(Arguments, winsize*);
  va_end(Arguments);
  Size->ws_col = Columns;
  Size->ws_row = Rows;
  return Request == TIOCGWINSZ ? 0 : -1;
}

TEST_F(TChildren, ReadsStandardOutputAndStandardErrorAndTheStatus) {
  TChildProcess Child(Shell("printf out; printf err >&2; exit 3"), {});
  ASSERT_TRUE(Child.Started()) << Child.Error();
  EXPECT_FALSE(Child.OnTerminal());
  int Status = 0;
  EXPECT_EQ(RunToEnd(Child, Status), "outerr");
  EXPECT_EQ(Status, 3);
  EXPECT_EQ(Child.Ended(), 3); // asked again, the same
  EXPECT_EQ(Child.Read(), "");
}

TEST_F(TChildren, ATerminalWhereOneIsAskedForAndCanBeHad) {
  const std::string Script = "test -t 1 && test -t 2 && echo terminal || echo pipe; test -t 0 || echo no input";
  for (const bool Terminal : {true, false}) {
    TChildProcess Child(Shell(Script), {.Terminal = Terminal, .OutputFile = {}});
    EXPECT_EQ(Child.OnTerminal(), Terminal);
    int Status = 0;
    std::string Got = RunToEnd(Child, Status);
    std::erase(Got, '\r'); // a terminal ends its lines in CR LF
    EXPECT_EQ(Got, Terminal ? "terminal\nno input\n" : "pipe\nno input\n");
    EXPECT_EQ(Status, 0);
  }
}

TEST_F(TChildren, APipeWhereNoTerminalCanBeHad) {
  const struct {
    const char* What;
    void (*Fail)();
  } Cases[] = {
      {"posix_openpt", [] { SystemCalls.posix_openpt = [](int) { return errno = ENOENT, -1; }; }},
      {"grantpt", [] { SystemCalls.grantpt = [](int) { return errno = EACCES, -1; }; }},
      {"unlockpt", [] { SystemCalls.unlockpt = [](int) { return errno = EINVAL, -1; }; }},
      {"ptsname", [] { SystemCalls.ptsname = [](int) -> char* { return errno = ENOTTY, nullptr; }; }},
      {"open", [] { SystemCalls.open = FailingOpen; }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    SystemCalls = Saved;
    Case.Fail();
    TChildProcess Child(Shell("test -t 1 && echo terminal || echo pipe"), {.Terminal = true, .OutputFile = {}});
    ASSERT_TRUE(Child.Started()) << Child.Error();
    EXPECT_FALSE(Child.OnTerminal());
    int Status = 0;
    EXPECT_EQ(RunToEnd(Child, Status), "pipe\n");
  }
}

TEST_F(TChildren, StandardOutputIntoAFile) {
  const test::TTempDir Dir;
  const std::string File = (Dir.Path() / "out.txt").string();
  TChildProcess Child(Shell("echo dump; echo why >&2; exit 1"), {.Terminal = false, .OutputFile = File});
  int Status = 0;
  EXPECT_EQ(RunToEnd(Child, Status), "why\n");
  EXPECT_EQ(Status, 1);
  std::ifstream In(File);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "dump\n");
}

TEST_F(TChildren, SaysWhyOneCannotBeRun) {
  const test::TTempDir Dir;
  const struct {
    const char* What;
    std::vector<std::string> Arguments;
    TChildProcess::TOptions Options;
    void (*Fail)();
    const char* Error;
  } Cases[] = {
      {"no such program",
       {"/nonexistent/indexer", "--config", "x"},
       {},
       [] {},
       "cannot run /nonexistent/indexer: No such file or directory"},
      {"not on the PATH",
       {"tolvane-no-such-indexer"},
       {.Terminal = true, .OutputFile = {}},
       [] {},
       "cannot run tolvane-no-such-indexer: No such file or directory"},
      {"an output file that cannot be made",
       {"sh", "-c", "true"},
       {.Terminal = false, .OutputFile = "/nonexistent/x"},
       [] {},
       "cannot write /nonexistent/x: No such file or directory"},
      {"no pipe",
       {"sh"},
       {},
       [] { SystemCalls.pipe = [](int*) { return errno = EMFILE, -1; }; },
       "cannot make a pipe for sh: Too many open files"},
      {"no pipe, an output file made",
       {"sh"},
       {.Terminal = false, .OutputFile = Dir.Path().string() + "/out"},
       [] { SystemCalls.pipe = [](int*) { return errno = ENFILE, -1; }; },
       "cannot make a pipe for sh: Too many open files in system"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    SystemCalls = Saved;
    Case.Fail();
    TChildProcess Child(Case.Arguments, Case.Options);
    EXPECT_FALSE(Child.Started());
    EXPECT_FALSE(Child.OnTerminal());
    EXPECT_EQ(Child.Error(), Case.Error);
    EXPECT_EQ(Child.Output(), -1);
    EXPECT_EQ(Child.Ended(), std::nullopt);
    EXPECT_EQ(Child.Read(), "");
  }
}

TEST_F(TChildren, StartsWithTheSignalsThisProcessIgnoresAtTheirDefaults) {
  // This process ignores SIGPIPE (the program's start sets it so) and may have been left SIGCHLD ignored: a
  // child's pipeline still ends quietly when its reader goes, and the child's status can still be had.
  SystemCalls.signal(SIGPIPE, SIG_IGN);
  SystemCalls.signal(SIGCHLD, SIG_IGN);
  TChildProcess Child(Shell("yes | head -c 1 >/dev/null; kill -9 $$"), {});
  int Status = 0;
  EXPECT_EQ(RunToEnd(Child, Status), ""); // not "yes: standard output: Broken pipe"
  EXPECT_EQ(Status, 128 + SIGKILL);
  SystemCalls.signal(SIGPIPE, SIG_DFL);
}

TEST_F(TChildren, ReadsAtMostSoMuchAtATime) {
  TChildProcess Child(Shell("exec sleep 30"), {});
  // a child that writes without end: there is always more to read
  SystemCalls.read = [](int, void* Buffer, std::size_t Count) {
    std::memset(Buffer, 'x', Count);
    return static_cast<ssize_t>(Count);
  };
  EXPECT_EQ(Child.Read(), std::string(65536, 'x'));
  EXPECT_NE(Child.Output(), -1);
}

TEST_F(TChildren, OneStillRunningEndsWithItsOwner) {
  std::int64_t Pid = 0;
  {
    TChildProcess Child(Shell("exec sleep 30"), {});
    Pid = Child.Pid();
    EXPECT_EQ(Child.Ended(), std::nullopt);
    EXPECT_EQ(WaitReadable({Child.Output(), -1}, 10), std::vector<bool>({false, false}));
  }
  // ended, and its status taken: no such process any more
  EXPECT_EQ(SystemCalls.kill(static_cast<pid_t>(Pid), 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(TChildren, SearchdsSignal) {
  TChildProcess Child(Shell("exec sleep 30"), {});
  std::string Error;
  ASSERT_TRUE(SendHangup(Child.Pid(), Error)) << Error;
  int Status = 0;
  RunToEnd(Child, Status);
  EXPECT_EQ(Status, 128 + SIGHUP);
  // never to a group of processes
  for (const std::int64_t Pid : {0, -1}) {
    EXPECT_FALSE(SendHangup(Pid, Error));
    EXPECT_EQ(Error, "no process " + std::to_string(Pid));
  }
  SystemCalls.kill = [](pid_t, int) { return errno = ESRCH, -1; };
  EXPECT_FALSE(SendHangup(12345, Error));
  EXPECT_EQ(Error, "No such process");
}

TEST_F(TChildren, TheTerminalOfStandardError) {
  const struct {
    int (*IsTerminal)(int);
    int (*Size)(int, unsigned long, ...);
    std::optional<std::pair<int, int>> Expected;
  } Cases[] = {
      {[](int) { return 0; }, SizeOf<132, 50>, std::nullopt},
      {[](int) { return 1; }, NoTerminal, std::pair{80, 24}}, // a terminal that does not tell its size
      {[](int) { return 1; }, SizeOf<0, 0>, std::pair{80, 24}},
      {[](int) { return 1; }, SizeOf<100, 0>, std::pair{80, 24}},
      {[](int) { return 1; }, SizeOf<132, 50>, std::pair{132, 50}},
  };
  for (const auto& Case : Cases) {
    SystemCalls.isatty = Case.IsTerminal;
    SystemCalls.ioctl = Case.Size;
    const auto Terminal = StdErrorTerminal();
    ASSERT_EQ(Terminal.has_value(), Case.Expected.has_value());
    if (Terminal) {
      EXPECT_EQ(std::pair(Terminal->Columns, Terminal->Rows), *Case.Expected);
    }
  }
}

} // namespace
} // namespace tolvane::sys
