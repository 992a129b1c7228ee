// PosixSystemTest.cpp - the POSIX layer with its calls into the system faked through its table
// (posix/SystemCalls.h): the write primitive, the I/O result codes of failed calls, opening and sizing a file,
// faults of reading the database under the conversion loop, the converter of a code page that cannot be opened;
// and what the POSIX side does in its own way: error texts, files changed while held, pipes, the characters
// the C library's converters lack.
#include "BigDB/RecordStream.h"
#include "RecordingSink.h"
#include "TempFile.h"
#include "Tolvane/CommandLine.h"
#include "Tolvane/Converter.h"
#include "Tolvane/ErrorReport.h"
#include "Tolvane/FeedFormat.h"
#include "WindowsTables.h"
#include "errors/Exceptions.h"
#include "platform/System.h"
#include "platform/posix/SystemCalls.h"
#include "platform/posix/Variant.h"
#include "platform/posix/WindowsCharacters.h"

#include <gtest/gtest.h>

#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_view_literals;

namespace tolvane::sys {
namespace {

// The system-call table as a test found it, put back whole when the guard goes, on every way out of the test;
// meanwhile the test points calls at fakes by name (SystemCalls.read = ...).
class TSystemCallsGuard {
public:
  TSystemCallsGuard() = default;
  ~TSystemCallsGuard() { SystemCalls = FSaved; }
  TSystemCallsGuard(const TSystemCallsGuard&) = delete;
  TSystemCallsGuard& operator=(const TSystemCallsGuard&) = delete;

private:
  const TSystemCalls FSaved = SystemCalls;
};

// Each scripted step answers one write(): a byte count (at most what was offered) or -errno. The descriptor
// written to and the one waited for must be the one the test expects.
std::deque<long> GScript;
std::string GWritten;
int GPolls = 0, GExpectedFd = STDOUT_FILENO;

ssize_t ScriptedWrite(int Fd, const void* Data, std::size_t Count) {
  EXPECT_EQ(Fd, GExpectedFd);
  const long Step = GScript.empty() ? static_cast<long>(Count) : GScript.front();
  if (!GScript.empty())
    GScript.pop_front();
  if (Step < 0) {
    errno = static_cast<int>(-Step);
    return -1;
  }
  const auto Taken = std::min<std::size_t>(static_cast<std::size_t>(Step), Count);
  GWritten.append(static_cast<const char*>(Data), Taken);
  return static_cast<ssize_t>(Taken);
}

int CountedPoll(pollfd* Fds, nfds_t Count, int) {
  ++GPolls;
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(Fds[0].fd, GExpectedFd);
  EXPECT_EQ(Fds[0].events, POLLOUT);
  Fds[0].revents = POLLOUT;
  return 1;
}

// The POSIX write primitive under the portable loop (WriteAllTest.cpp).
class StdOutputWriteOnceTest : public ::testing::Test {
protected:
  void SetUp() override {
    GScript.clear();
    GWritten.clear();
    GPolls = 0;
    GExpectedFd = STDOUT_FILENO;
    SystemCalls.write = ScriptedWrite;
    SystemCalls.poll = CountedPoll;
  }
  const TSystemCallsGuard FCalls;
};

TEST_F(StdOutputWriteOnceTest, InterruptedWriteIsRetried) {
  GScript = {-EINTR, -EINTR, 3};
  const TWriteResult Result = StdOutputWriteOnce("abcd", 4);
  EXPECT_EQ(Result.Put, 3u);
  EXPECT_EQ(Result.Error, 0);
  EXPECT_EQ(GWritten, "abc");
}

TEST_F(StdOutputWriteOnceTest, OutputThatDoesNotBlockIsWaitedFor) {
  GScript = {-EAGAIN};
  const TWriteResult Result = StdOutputWriteOnce("abcd", 4);
  EXPECT_TRUE(Result.Full);
  EXPECT_EQ(Result.Error, 0);
  // Through the whole write: full twice, a wait for the output each time, then all of it.
  GScript = {2, -EAGAIN, -EWOULDBLOCK, 2};
  GWritten.clear();
  EXPECT_EQ(StdOutputWrite("abcd", 4), 0);
  EXPECT_EQ(GWritten, "abcd");
  EXPECT_EQ(GPolls, 2);
}

// A report reaches standard error whole through the same loop as standard output's writes: a write that a
// signal interrupts is made again, what a short write leaves is offered again, and a full standard error that
// does not block is waited for. A write that fails, or takes nothing, ends that write: the report's text and
// the CR LF after it are two writes, and the second is made whatever became of the first.
using StdErrorWriteTest = StdOutputWriteOnceTest;

TEST_F(StdErrorWriteTest, ReportWholeThroughInterruptedShortAndFullWrites) {
  GExpectedFd = STDERR_FILENO;
  const std::string Report =
      "Exception EInOutError in module Tolvane at 00001A2B.\r\n" + std::string(900, 'p') + "I/O error 112.\r\n";
  const struct {
    const char* What;
    std::deque<long> Script;
    std::string Written;
    int Polls = 0;
  } Cases[] = {
      {"whole at once", {}, Report + "\r\n"},
      {"interrupted", {-EINTR, -EINTR, 100, -EINTR, -EINTR}, Report + "\r\n"},
      {"a byte at a time, and short", {1, 1, 1, 7, 500, 1}, Report + "\r\n"},
      {"full", {-EAGAIN, 60, -EAGAIN, -EWOULDBLOCK, 3, -EINTR, -EAGAIN, 1}, Report + "\r\n", 4},
      {"closed after 60 bytes", {60, -EPIPE}, Report.substr(0, 60) + "\r\n"},
      {"taking nothing after 60 bytes", {60, 0}, Report.substr(0, 60) + "\r\n"},
      {"failing at once, and then again", {-EIO, -EIO}, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    GScript = C.Script;
    GWritten.clear();
    GPolls = 0;
    TReportText Text;
    Text.Append(Report);
    EXPECT_EQ(WriteReport(Text), 1);
    EXPECT_EQ(GWritten, C.Written);
    EXPECT_EQ(GPolls, C.Polls);
    EXPECT_TRUE(GScript.empty());
  }
}

// A failed write, read or seek gives the I/O result code of its errno (ErrnoToIOResult.h): Windows' code of the
// errno values the program maps, the errno itself for the others.
TEST(PosixIOResultTest, FailedCallsGiveTheCodeOfTheirErrno) {
  constexpr std::pair<int, int> Codes[] = {
      {EPIPE, 232}, {ENOSPC, 112}, {EACCES, 5}, {EPERM, 5},   {EBADF, 6},     {ENOENT, 2},
      {EMFILE, 4},  {ENFILE, 4},   {EIO, 1117}, {EFBIG, 223}, {EDQUOT, 1295}, {EROFS, EROFS},
  };
  static int GErrno;
  const TSystemCallsGuard Calls;
  SystemCalls.write = [](int, const void*, std::size_t) -> ssize_t { return errno = GErrno, -1; };
  SystemCalls.read = [](int, void*, std::size_t) -> ssize_t { return errno = GErrno, -1; };
  SystemCalls.lseek = [](int, off_t, int) -> off_t { return errno = GErrno, -1; };
  char Byte;
  for (const auto& [Errno, Code] : Codes) {
    GErrno = Errno;
    const TWriteResult Write = StdOutputWriteOnce("abcd", 4);
    EXPECT_EQ(Write.Error, Code) << Errno;
    EXPECT_FALSE(Write.Full);
    // A failed read or seek sets LastError: first left at 0 by a failure of errno 0, so that one that did not
    // would show.
    for (const auto& Failing : {+[](char* To) { return FileRead(3, To, 1); },
                                +[](char*) { return FileSeek(3, 0, TSeekOrigin::Beginning); }}) {
      GErrno = 0;
      FileRead(3, &Byte, 1);
      GErrno = Errno;
      EXPECT_EQ(Failing(&Byte), -1);
      EXPECT_EQ(LastError(), Code) << Errno;
    }
  }
}

// A terminal is a console, where lines leave one by one; a pipe or a file is a stream of blocks.
TEST(PosixStdOutputTest, KindFollowsTheFileType) {
  test::TTempDir Dir;
  const int Terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Terminal, 0);
  ASSERT_EQ(::grantpt(Terminal), 0);
  ASSERT_EQ(::unlockpt(Terminal), 0);
  const int TerminalEnd = ::open(::ptsname(Terminal), O_RDWR | O_NOCTTY);
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const int File = ::open(Dir.Write("out.txt", "").c_str(), O_WRONLY);
  const std::pair<int, TOutputKind> Cases[] = {
      {TerminalEnd, TOutputKind::Console}, {Pipe[1], TOutputKind::Stream}, {File, TOutputKind::Stream}};
  for (const auto& [Fd, Kind] : Cases) {
    ASSERT_GE(Fd, 0);
    std::fflush(stdout);
    const int Saved = ::dup(STDOUT_FILENO);
    ::dup2(Fd, STDOUT_FILENO);
    const TOutputKind Got = StdOutputKind();
    ::dup2(Saved, STDOUT_FILENO);
    ::close(Saved);
    EXPECT_EQ(Got, Kind) << Fd;
  }
  for (const int Fd : {Terminal, TerminalEnd, Pipe[0], Pipe[1], File})
    ::close(Fd);
}

TEST(PosixFileTest, OpenFailureCarriesTheSystemText) {
  test::TTempDir Dir;
  const std::string Path = (Dir.Path() / "missing.dat").string();
  try {
    TFileStream Stream(Path);
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + Path + "\". No such file or directory");
  }
}

std::deque<int> GOpenErrors, GLockErrors; // the errno of each next call that fails, before the real ones
std::vector<int> GOpened, GClosed;        // the descriptors opened and closed

// open() failing with the errors queued, then opening. A fake of a call with "..." is a function: GCC makes no
// function pointer of such a lambda.
int QueuedOpen(const char* Path, int Flags, ...) {
  if (GOpenErrors.empty())
    return GOpened.emplace_back(::open(Path, Flags));
  errno = GOpenErrors.front();
  GOpenErrors.pop_front();
  return -1;
}

// Opening the database through faked open, flock and close: a call that a signal interrupts is made again; an
// open or a lock that the system refuses fails with the system's text, after closing what was opened; a path
// refused as a device that is no socket the process holds (posix/Variant.h) keeps that refusal.
TEST(PosixFileTest, OpenAndLockFaults) {
  const TSystemCallsGuard Calls;
  SystemCalls.open = QueuedOpen;
  SystemCalls.flock = [](int Fd, int Operation) {
    if (GLockErrors.empty())
      return ::flock(Fd, Operation);
    errno = GLockErrors.front();
    GLockErrors.pop_front();
    return -1;
  };
  SystemCalls.close = [](int Fd) {
    GClosed.push_back(Fd);
    return ::close(Fd);
  };
  test::TTempDir Dir;
  const std::string Path = Dir.Write("db.dat", test::Record("n", "", ""));
  struct TCase {
    const char* What;
    std::deque<int> OpenErrors, LockErrors;
    std::string Text; // the system's text in the report; empty: the file opens
  };
  const TCase Cases[] = {
      {"open interrupted", {EINTR, EINTR}, {}, ""},
      {"lock interrupted", {}, {EINTR}, ""},
      {"no access", {EACCES}, {}, "Permission denied"},
      {"no locks on the file system", {}, {ENOLCK}, "No locks available"},
      {"a device, no socket", {ENXIO}, {}, "No such device or address"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    GOpenErrors = C.OpenErrors;
    GLockErrors = C.LockErrors;
    GOpened.clear();
    GClosed.clear();
    try {
      TFileStream Stream(Path);
      EXPECT_EQ(Stream.Size(), 335);
      EXPECT_EQ(C.Text, "") << "opened";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.Message(), "Cannot open file \"" + Path + "\". " + C.Text);
    }
    EXPECT_TRUE(GOpenErrors.empty() && GLockErrors.empty());
    EXPECT_EQ(GClosed, GOpened) << "every descriptor opened is closed, once";
  }
}

// The size of an open file: a regular file's from its description; a disk's where its end lies, the position
// put back to the start; -1 for a file that has no size (a pipe, a socket, a terminal), and where the system
// cannot tell it. A file of size -1 is read to its end (FaultsOfReadingTheDatabase).
TEST(PosixFileTest, SizeOfEachKindOfFile) {
  static mode_t GMode;                              // the type fstat gives; 0: fstat fails
  static off_t GEnd;                                // where lseek finds the end; -1: lseek fails
  static std::vector<std::pair<off_t, int>> GSeeks; // each seek's offset and origin
  const TSystemCallsGuard Calls;
  SystemCalls.fstat = [](int, struct stat* Info) {
    if (GMode == 0)
      return errno = EIO, -1;
    Info->st_mode = GMode;
    Info->st_size = 1234;
    return 0;
  };
  SystemCalls.lseek = [](int, off_t Offset, int Whence) {
    GSeeks.emplace_back(Offset, Whence);
    if (GEnd < 0)
      return errno = EINVAL, off_t{-1};
    return Whence == SEEK_END ? GEnd + Offset : Offset;
  };
  const std::vector<std::pair<off_t, int>> DiskSeeks = {{0, SEEK_END}, {0, SEEK_SET}};
  const struct {
    mode_t Mode;
    off_t End;
    std::int64_t Size;
    std::vector<std::pair<off_t, int>> Seeks;
  } Cases[] = {
      {S_IFREG, 99, 1234, {}}, {S_IFBLK, 4096, 4096, DiskSeeks}, {S_IFBLK, -1, -1, DiskSeeks},
      {S_IFIFO, 99, -1, {}},   {S_IFSOCK, 99, -1, {}},           {S_IFCHR, 99, -1, {}},
      {0, 99, -1, {}},
  };
  for (const auto& C : Cases) {
    GMode = C.Mode;
    GEnd = C.End;
    GSeeks.clear();
    EXPECT_EQ(FileSize(3), C.Size) << C.Mode;
    EXPECT_EQ(GSeeks, C.Seeks) << C.Mode;
  }
}

// Holding the file is an advisory lock: a writer that takes none can still cut the file, and the cut
// shows as a short read.
TEST(PosixFileTest, FileShrunkAfterOpenGivesAShortRead) {
  test::TTempDir Dir;
  const std::string Path = Dir.Write("db.dat", test::Record("r1", "", "") + test::Record("r2", "", ""));
  TRecordStream Stream(Path);
  std::filesystem::resize_file(Path, 335 + 10);
  Stream.First();
  ASSERT_TRUE(Stream.Next()); // the size was taken at open
  ShareRecord R;
  EXPECT_EQ(Stream.ReadRecord(&R), 10);
}

// From a pipe, a record read is found again by a seek back over it, however far the stream has read ahead:
// ReadRecord stays on its record with no look-ahead of Next's before it.
TEST(PosixPipeTest, ReadRecordStaysOnTheRecordOfAPipe) {
  int Ends[2];
  ASSERT_EQ(::pipe(Ends), 0);
  ::signal(SIGPIPE, SIG_IGN);
  constexpr int Records = 2000; // more than one read-ahead buffer
  std::thread Writer([&Ends] {
    std::string Bytes;
    for (int I = 1; I <= Records; ++I)
      Bytes += test::Record("r" + std::to_string(I), "", "");
    // In pieces that end inside records, so that reads of the pipe do too.
    for (std::size_t At = 0; At < Bytes.size(); At += 1001)
      if (::write(Ends[1], Bytes.data() + At, std::min<std::size_t>(1001, Bytes.size() - At)) <= 0)
        break;
    ::close(Ends[1]);
  });
  [&Ends] {
    TRecordStream Stream("/dev/fd/" + std::to_string(Ends[0]));
    ShareRecord Record;
    for (int I = 1; I <= Records; ++I) {
      ASSERT_EQ(Stream.ReadRecord(&Record), 335) << I;
      ASSERT_EQ(Record.Value(Record.Nick), "r" + std::to_string(I));
      ASSERT_EQ(Stream.RecNo(), I);
      Stream.Seek(std::int32_t{335}, TSeekOrigin::Current); // on to the next record, without Next
    }
    EXPECT_EQ(Stream.ReadRecord(&Record), 0);
  }();
  ::close(Ends[0]); // a writer stopped short by a failure above now fails too, and ends
  Writer.join();
}

// A pipe through TFileStream: no seek from its end, which is not known yet; a read of more than the read-ahead
// at once; a read that runs past its end gives what there was; a negative count reads nothing.
TEST(PosixPipeTest, ReadsAndSeeksOfAPipe) {
  int Ends[2];
  ASSERT_EQ(::pipe(Ends), 0);
  ::signal(SIGPIPE, SIG_IGN);
  std::string Bytes(TFileStream::ReadAheadSize + 50000, '\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I)
    Bytes[I] = static_cast<char>(I * 7 + I / 1000);
  std::thread Writer([&Ends, &Bytes] {
    for (std::size_t At = 0; At < Bytes.size(); At += 4096)
      if (::write(Ends[1], Bytes.data() + At, std::min<std::size_t>(4096, Bytes.size() - At)) <= 0)
        break;
    ::close(Ends[1]);
  });
  {
    TFileStream Stream("/dev/fd/" + std::to_string(Ends[0]));
    EXPECT_EQ(Stream.Seek(std::int64_t{0}, TSeekOrigin::End), -1);
    std::string Buffer(Bytes.size(), '\0');
    EXPECT_EQ(Stream.Read(Buffer.data(), -1), 0);
    const auto Most = static_cast<std::int32_t>(Bytes.size() - 20);
    EXPECT_EQ(Stream.Read(Buffer.data(), Most), Most);
    EXPECT_EQ(Stream.Read(Buffer.data() + Most, 100), 20);
    EXPECT_EQ(Stream.ReadError(), 0);
    EXPECT_EQ(Buffer, Bytes);
  }
  Writer.join();
  ::close(Ends[0]);
}

// A read or a seek of the database that fails, or a size the system cannot tell: the conversion loop ends the run
// after every whole document of the records before the failure, with the failed call's I/O result code, and
// nothing of the next; a file whose size is not known is read to its end. 1200 records, more than one
// read-ahead buffer (782). Through a pipe, which is read ahead, the read that fails may be one made to learn
// whether another record follows: the run still ends after the whole documents before it.
TEST(PosixReadFaultsTest, FaultsOfReadingTheDatabase) {
  static long GReadLeft;  // the bytes reads deliver before they fail with EIO; -1: no limit
  static int GSeeksLeft;  // the seeks that succeed before they fail with EBADF; -1: no limit
  static bool GSizeFails; // fstat fails with EIO
  const TSystemCallsGuard Calls;
  SystemCalls.read = [](int Fd, void* Buffer, std::size_t Count) {
    if (GReadLeft == 0)
      return errno = EIO, ssize_t{-1};
    const ssize_t Got =
        ::read(Fd, Buffer, GReadLeft < 0 ? Count : std::min(Count, static_cast<std::size_t>(GReadLeft)));
    if (GReadLeft > 0 && Got > 0)
      GReadLeft -= Got;
    return Got;
  };
  SystemCalls.lseek = [](int Fd, off_t Offset, int Whence) {
    if (GSeeksLeft == 0)
      return errno = EBADF, off_t{-1};
    if (GSeeksLeft > 0)
      --GSeeksLeft;
    return ::lseek(Fd, Offset, Whence);
  };
  SystemCalls.fstat = [](int Fd, struct stat* Info) { return GSizeFails ? (errno = EIO, -1) : ::fstat(Fd, Info); };

  constexpr int Records = 1200;
  test::TTempDir Dir;
  std::string Bytes;
  for (int I = 0; I < Records; ++I)
    Bytes += test::Record("n" + std::to_string(I), "TTH", "Tom & Jerry " + std::to_string(I) + ".avi");
  const std::string Path = Dir.Write("db.dat", Bytes);
  // The feed of the first Count records, as they convert without a fault; without its footer when the run
  // ends before it.
  const auto FeedOf = [&Dir, &Bytes](int Count, bool Whole) {
    const std::string Part = Dir.Write("part.dat", Bytes.substr(0, static_cast<std::size_t>(Count) * 335));
    const TFieldPreparer Preparer(1252);
    test::TRecordingSink Sink;
    TBufferedOutput Out(Sink);
    TRecordStream Stream(Part);
    WriteFeed(Stream, Preparer, Out);
    Out.Flush();
    return Whole ? Sink.Bytes : Sink.Bytes.substr(0, Sink.Bytes.size() - feed::Footer.size() - 2);
  };
  // The feed of the database on a file, or through a pipe; and the I/O result code of the error that ended it.
  const auto Convert = [&Path, &Bytes](bool Pipe) {
    const TFieldPreparer Preparer(1252);
    test::TRecordingSink Sink;
    TBufferedOutput Out(Sink);
    int Code = 0;
    int Ends[2] = {-1, -1};
    std::thread Writer;
    if (Pipe) {
      EXPECT_EQ(::pipe(Ends), 0);
      ::signal(SIGPIPE, SIG_IGN);
      Writer = std::thread([&Ends, &Bytes] {
        for (std::size_t At = 0; At < Bytes.size(); At += 1001)
          if (::write(Ends[1], Bytes.data() + At, std::min<std::size_t>(1001, Bytes.size() - At)) <= 0)
            break;
        ::close(Ends[1]);
      });
    }
    try {
      TRecordStream Stream(Pipe ? "/dev/fd/" + std::to_string(Ends[0]) : Path);
      WriteFeed(Stream, Preparer, Out);
    } catch (const EInOutError& E) {
      Code = E.Code();
    }
    Out.Flush();
    if (Pipe) {
      ::close(Ends[0]); // the writer, stopped short, now fails too, and ends
      Writer.join();
    }
    return std::pair(Sink.Bytes, Code);
  };
  const struct {
    const char* What;
    bool Pipe;
    long ReadBytes = -1;
    int Seeks = -1;
    bool SizeFails = false;
    int Documents; // whole documents before the failure
    int Code;      // the I/O result code that ends the run; 0: the whole feed
  } Cases[] = {
      {.What = "read fails, file", .Pipe = false, .ReadBytes = 100 * 335 + 167, .Documents = 100, .Code = 1117},
      {.What = "read fails, pipe", .Pipe = true, .ReadBytes = 100 * 335 + 167, .Documents = 100, .Code = 1117},
      // The first read-ahead is read at the start; the seek to the second fails.
      {.What = "seek fails", .Pipe = false, .Seeks = 1, .Documents = TFileStream::ReadAheadSize / 335, .Code = 6},
      {.What = "size unknown", .Pipe = false, .SizeFails = true, .Documents = Records, .Code = 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    GReadLeft = C.ReadBytes;
    GSeeksLeft = C.Seeks;
    GSizeFails = C.SizeFails;
    const auto [Feed, Code] = Convert(C.Pipe);
    GReadLeft = -1, GSeeksLeft = -1, GSizeFails = false;
    EXPECT_EQ(Code, C.Code);
    EXPECT_EQ(Feed, FeedOf(C.Documents, C.Code == 0));
  }
}

// The characters of Windows' tables that the C library lacks (WindowsCharacters.cpp, which
// tools/make-windows-characters writes) as the POSIX system's table gives them: each run at its first and its
// last byte, and at the bytes just outside it what the C library gives, or else another run, or else nothing.
TEST(PosixCodePageTest, WindowsOnlyCharactersAtTheEndsOfEachRun) {
  const auto Bytes = [](const TCharacterRun& Run, int Byte) {
    return (Run.Lead != 0 ? std::string(1, static_cast<char>(Run.Lead)) : std::string()) + static_cast<char>(Byte);
  };
  const auto OfAnotherRun = [&Bytes](int CodePage, const std::string& Wanted) {
    for (const TCharacterRun& Run : WindowsOnlyRuns())
      for (int Byte = Run.First; Byte <= Run.Last; ++Byte)
        if (Run.CodePage == CodePage && Bytes(Run, Byte) == Wanted)
          return Run.Unit + (Byte - Run.First);
    return -1;
  };
  for (const TCharacterRun& Run : WindowsOnlyRuns()) {
    SCOPED_TRACE(testing::Message() << Run.CodePage << " " << +Run.Lead << " " << +Run.First << "-" << +Run.Last);
    const TCodePageTable Table(Run.CodePage);
    EXPECT_EQ(Table.Character(Bytes(Run, Run.First)), Run.Unit);
    EXPECT_EQ(Table.Character(Bytes(Run, Run.Last)), Run.Unit + (Run.Last - Run.First));
    for (const int Outside : {Run.First - 1, Run.Last + 1}) {
      if (Outside < 0 || Outside > 0xFF || (Run.Lead == 0 && Outside >= 0x80 && Outside <= 0x9F))
        continue; // no byte, or a C1 control: Windows' rule, not a run
      const std::string Next = Bytes(Run, Outside);
      GAddWindowsCharacters = false; // the C library's converter alone
      const int Library = Table.Character(Next);
      GAddWindowsCharacters = true;
      EXPECT_EQ(Table.Character(Next), Library >= 0 ? Library : OfAnotherRun(Run.CodePage, Next)) << Outside;
    }
  }
}

// The rows of the code pages' table that say what Windows alone defines in a double-byte code page, as this
// test reads them: each USER_DEFINED range, and the code pages of the PRIVATE_USE rows.
struct TUserDefinedRow {
  int CodePage;
  unsigned First, Last;
};
const std::vector<TUserDefinedRow> UserDefinedRows = {
#define USER_DEFINED(CodePage, First, Last) {CodePage, First, Last},
#include "codepages/CodePages.def"
};
const std::vector<int> PrivateUseRows = {
#define PRIVATE_USE(CodePage, What) CodePage,
#include "codepages/CodePages.def"
};

// Those rows against Windows' tables (tests/tables/WindowsTables.txt) and the C library's converters, so that a
// row changed fails on every POSIX build, not only where Wine compares the systems. A pair that Windows alone
// defines is one that Windows' table gives a character and the C library's converter none; each is in the
// private use area. A user-defined range holds no other pair that Windows defines, pairs that Windows alone
// defines lie on each of its four edges, and it can grow by no lead byte and no trail byte that would hold
// the same; pairs that Windows alone defines outside every range are in a code page with a PRIVATE_USE row,
// and such a row has them.
TEST(PosixCodePageTest, UserDefinedRangesAreWhatWindowsAloneDefines) {
  const std::map<int, test::TTableDigest> Windows = test::ReadWindowsTables();
  for (const codepages::TCodePage& Page : codepages::All) {
    if (Page.Kind != codepages::TKind::DoubleByte)
      continue;
    SCOPED_TRACE(Page.Number);
    // Windows' character of each pair is this system's table's, which adds to the C library's what it lacks of
    // Windows', once the pairs of each lead byte are seen to be Windows' own.
    std::map<std::string, std::string> Pairs, Library;
    ASSERT_TRUE(Windows.contains(Page.Number));
    ASSERT_EQ(test::DigestOfThisSystem(Page.Number, &Pairs).Leads, Windows.at(Page.Number).Leads);
    GAddWindowsCharacters = false;
    test::DigestOfThisSystem(Page.Number, &Library);
    GAddWindowsCharacters = true;
    std::set<unsigned> Defined, Alone; // the pairs Windows defines, and those it alone defines
    for (const auto& [Bytes, Unit] : Pairs) {
      if (Unit == "-")
        continue;
      const auto Pair = static_cast<unsigned>(std::stoul(Bytes, nullptr, 16));
      Defined.insert(Pair);
      if (Library.at(Bytes) == "-") {
        Alone.insert(Pair);
        const unsigned long Code = std::stoul(Unit, nullptr, 16);
        EXPECT_TRUE(Code >= 0xE000 && Code <= 0xF8FF) << Bytes << " is " << Unit << ", no private use";
      }
    }
    // Pairs of lead bytes Lead1..Lead2 with trail bytes Trail1..Trail2: none that Windows defines but alone
    // (Fits), and some that Windows alone defines (Holds).
    struct TBox {
      int Lead1, Lead2, Trail1, Trail2;
    };
    const auto Each = [](const TBox& Box, auto Visit) {
      for (int Lead = std::max(Box.Lead1, 0); Lead <= std::min(Box.Lead2, 0xFF); ++Lead)
        for (int Trail = std::max(Box.Trail1, 0); Trail <= std::min(Box.Trail2, 0xFF); ++Trail)
          Visit(static_cast<unsigned>(Lead << 8 | Trail));
    };
    const auto Fits = [&](const TBox& Box) {
      bool Result = true;
      Each(Box, [&](unsigned Pair) { Result = Result && (!Defined.contains(Pair) || Alone.contains(Pair)); });
      return Result;
    };
    const auto Holds = [&](const TBox& Box) {
      bool Result = false;
      Each(Box, [&](unsigned Pair) { Result = Result || Alone.contains(Pair); });
      return Result;
    };
    std::set<unsigned> Outside = Alone;
    for (const TUserDefinedRow& Row : UserDefinedRows) {
      if (Row.CodePage != Page.Number)
        continue;
      SCOPED_TRACE(testing::Message() << std::hex << std::uppercase << "USER_DEFINED " << Row.First << "-" << Row.Last);
      const int L1 = static_cast<int>(Row.First >> 8), L2 = static_cast<int>(Row.Last >> 8);
      const int T1 = static_cast<int>(Row.First & 0xFF), T2 = static_cast<int>(Row.Last & 0xFF);
      EXPECT_TRUE(Fits({L1, L2, T1, T2})) << "a pair of the range is no character Windows alone defines";
      const TBox Edges[] = {{L1, L1, T1, T2}, {L2, L2, T1, T2}, {L1, L2, T1, T1}, {L1, L2, T2, T2}};
      for (const TBox& Edge : Edges)
        EXPECT_TRUE(Holds(Edge)) << "an edge of the range without a pair Windows alone defines";
      const TBox Beyond[] = {
          {L1 - 1, L1 - 1, T1, T2}, {L2 + 1, L2 + 1, T1, T2}, {L1, L2, T1 - 1, T1 - 1}, {L1, L2, T2 + 1, T2 + 1}};
      for (const TBox& Next : Beyond)
        EXPECT_FALSE(Fits(Next) && Holds(Next)) << "the range stops short of pairs Windows alone defines";
      Each({L1, L2, T1, T2}, [&Outside](unsigned Pair) { Outside.erase(Pair); });
    }
    const bool PrivateUse =
        std::find(PrivateUseRows.begin(), PrivateUseRows.end(), Page.Number) != PrivateUseRows.end();
    EXPECT_EQ(!Outside.empty(), PrivateUse)
        << Outside.size() << " pairs that Windows alone defines outside the user-defined ranges, from " << std::hex
        << std::uppercase << (Outside.empty() ? 0 : *Outside.begin());
  }
}

// A table asked for anything but the bytes of one character, or a table the system does not have, gives no
// character; and WindowsOnlyCharacter, the last resort, none for what is no single byte or pair of Windows', nor
// for ASCII, which every converter gives.
TEST(PosixCodePageTest, TablesGiveCharactersOfWholeBytesOnly) {
  const TCodePageTable Western(1252), Japanese(932), None(12345);
  EXPECT_EQ(Western.Character("A"), 'A');
  EXPECT_EQ(Western.Character(""), -1);
  EXPECT_EQ(Western.Character("AB"), -1);
  EXPECT_EQ(Japanese.Character("\x82"), -1);         // a lead byte alone
  EXPECT_EQ(Japanese.Character("\x82\xA0"), 0x3042); // あ
  EXPECT_FALSE(None.Available());
  EXPECT_EQ(None.Character("A"), -1);
  for (const std::string_view Bytes : {""sv, "A"sv, "\x81\x40\x40"sv})
    EXPECT_EQ(WindowsOnlyCharacter(932, Bytes), -1) << testing::PrintToString(std::string(Bytes));
  EXPECT_EQ(WindowsOnlyCharacter(1252, "\x81"), 0x81); // a C1 control: Windows' own rule
}

enum class TConverterFault { None, LeavesInput, FailsAtTheEnd, GivesTwoUnits };
TConverterFault GConverterFault = TConverterFault::None;

// The C library's converter, but for the fault asked for: a conversion that takes nothing yet says it did, a
// converter that fails to give what it held back at the end, or bytes that make two units.
std::size_t FaultyIconv(iconv_t Converter, char** In, std::size_t* InLeft, char** Out, std::size_t* OutLeft) {
  if (In != nullptr && *In != nullptr && GConverterFault == TConverterFault::LeavesInput)
    return 0;
  if ((In == nullptr || *In == nullptr) && Out != nullptr && GConverterFault == TConverterFault::FailsAtTheEnd)
    return errno = EILSEQ, static_cast<std::size_t>(-1);
  const std::size_t Result = ::iconv(Converter, In, InLeft, Out, OutLeft);
  if (In != nullptr && *In != nullptr && GConverterFault == TConverterFault::GivesTwoUnits && *OutLeft >= 2) {
    *(*Out)++ = 'x', *(*Out)++ = '\0';
    *OutLeft -= 2;
  }
  return Result;
}

// Bytes make a character only when the converter takes all of them and gives exactly one UTF-16 unit, what it
// held back to the end included; else the table has none for them, unless Windows' has one the C library lacks.
TEST(PosixCodePageTest, ACharacterIsOneUnitOfAllTheBytes) {
  const TSystemCallsGuard Calls;
  SystemCalls.iconv = FaultyIconv;
  const TCodePageTable Table(1253);
  const std::pair<TConverterFault, std::vector<int>> Cases[] = {
      {TConverterFault::None, {'A', 0x03A9, 0xF8FA}}, // 0xD2: Windows' alone
      {TConverterFault::LeavesInput, {-1, -1, 0xF8FA}},
      {TConverterFault::FailsAtTheEnd, {-1, -1, 0xF8FA}},
      {TConverterFault::GivesTwoUnits, {-1, -1, 0xF8FA}},
  };
  for (const auto& [Fault, Characters] : Cases) {
    GConverterFault = Fault;
    EXPECT_EQ((std::vector<int>{Table.Character("A"), Table.Character("\xD9"), Table.Character("\xD2")}), Characters)
        << static_cast<int>(Fault);
  }
  GConverterFault = TConverterFault::None;
}

// What the system cannot tell, answered as the layer's contract says: the program's file (then reports name it
// Tolvane), where an address lies in the image (the address itself), the current folder (the path as given), the
// kind of standard output (none).
TEST(PosixSystemTest, WhatTheSystemCannotTell) {
  const TSystemCallsGuard Calls;
  char Buffer[64];
  SystemCalls.readlink = [](const char*, char*, std::size_t) -> ssize_t { return errno = EACCES, -1; };
  EXPECT_EQ(ExecutablePath(Buffer, sizeof Buffer), "");
  SystemCalls.readlink = [](const char*, char*, std::size_t) -> ssize_t { return 0; };
  EXPECT_EQ(ExecutablePath(Buffer, sizeof Buffer), "");
  static int Here;
  SystemCalls.dladdr = [](const void*, Dl_info*) { return 0; };
  EXPECT_EQ(ImageOffset(&Here), reinterpret_cast<std::uintptr_t>(&Here));
  SystemCalls.dladdr = [](const void*, Dl_info* Info) {
    *Info = Dl_info{};
    return 1;
  };
  EXPECT_EQ(ImageOffset(&Here), reinterpret_cast<std::uintptr_t>(&Here));
  SystemCalls.getcwd = [](char*, std::size_t) -> char* { return errno = ENOENT, nullptr; };
  EXPECT_EQ(ExpandFileName("db.dat"), "db.dat");
  SystemCalls.fstat = [](int Fd, struct stat* Info) {
    return Fd == STDOUT_FILENO ? (errno = EIO, -1) : ::fstat(Fd, Info);
  };
  EXPECT_EQ(StdOutputKind(), TOutputKind::Invalid);
}

// A path that names a socket this process holds, which Linux does not open again, is taken from the descriptor
// that holds it: the one on the same device with the same inode; none where the path names no socket, or no
// descriptor holds it.
struct stat GNamed;       // what stat() says of the path
std::vector<ino_t> GHeld; // the inode of each descriptor from 0 on, all on the socket's device
int GDuplicated = -1;     // the descriptor duplicated

int DuplicatingFcntl(int Fd, int, ...) { return GDuplicated = Fd, 100 + Fd; }

TEST(PosixFileTest, ASocketHeldIsReopenedFromItsDescriptor) {
  const TSystemCallsGuard Calls;
  SystemCalls.stat = [](const char*, struct stat* Info) {
    return GNamed.st_mode == 0 ? (errno = ENOENT, -1) : (*Info = GNamed, 0);
  };
  SystemCalls.fstat = [](int Fd, struct stat* Info) {
    if (Fd >= static_cast<int>(GHeld.size()))
      return errno = EBADF, -1;
    *Info = GNamed;
    Info->st_ino = GHeld[static_cast<std::size_t>(Fd)];
    return 0;
  };
  SystemCalls.fcntl = DuplicatingFcntl;
  struct TCase {
    const char* What;
    mode_t Mode; // of what the path names; 0: stat fails
    std::vector<ino_t> Held;
    int Error, Reopened;
  };
  const TCase Cases[] = {
      {"held by descriptor 2", S_IFSOCK, {7, 8, 9}, ENXIO, 102},
      {"held by none", S_IFSOCK, {7, 8}, ENXIO, -1},
      {"no socket", S_IFCHR, {9}, ENXIO, -1},
      {"gone before it could be described", 0, {9}, ENXIO, -1},
      {"another error than a socket's", S_IFSOCK, {9}, EACCES, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    GNamed = {};
    GNamed.st_mode = C.Mode;
    GNamed.st_dev = 3;
    GNamed.st_ino = 9;
    GHeld = C.Held;
    GDuplicated = -1;
    EXPECT_EQ(ReopenHeld("/dev/stdin", C.Error), C.Reopened);
    EXPECT_EQ(GDuplicated, C.Reopened >= 0 ? C.Reopened - 100 : -1);
  }
}

// A descriptor can be moved to any place from the beginning, from the position and from the end; a place before
// the beginning is refused, with the system's code.
TEST(PosixFileTest, SeekFromEachOrigin) {
  test::TTempDir Dir;
  const TFileHandle File = FileOpenExclusive(Dir.Write("ten.dat", "0123456789"));
  EXPECT_EQ(FileSeek(File.Get(), 3, TSeekOrigin::Beginning), 3);
  EXPECT_EQ(FileSeek(File.Get(), 2, TSeekOrigin::Current), 5);
  EXPECT_EQ(FileSeek(File.Get(), -1, TSeekOrigin::End), 9);
  EXPECT_EQ(FileSeek(File.Get(), -20, TSeekOrigin::Current), -1);
  EXPECT_EQ(LastError(), EINVAL);
}

int GProbeErrno = 0; // the failure of the open() of /dev/null that probes for a descriptor; 0: none

int ProbedOpen(const char* Path, int Flags, ...) {
  return GProbeErrno != 0 && std::string_view(Path) == "/dev/null" ? (errno = GProbeErrno, -1) : ::open(Path, Flags);
}

// A code page whose converter cannot be opened: the run says why - the system has no converter, or one could not
// be loaded for want of memory or of a file descriptor - and writes nothing before its report, which the user
// sees with status 1. The C library says EINVAL also when it found the converter but could not load it: a
// descriptor and address space are then probed for. The code page is needed only once the usage line and the
// existence test are behind.
TEST(PosixCodePageTest, ConverterThatCannotBeOpened) {
  static int GConverterErrno; // iconv_open's failure; 0: none
  static bool GMapFails;      // the probing mmap fails
  static std::string GReport; // what reaches standard error
  const TSystemCallsGuard Calls;
  SystemCalls.iconv_open = [](const char* To, const char* From) {
    if (GConverterErrno == 0)
      return ::iconv_open(To, From);
    errno = GConverterErrno;
    return reinterpret_cast<iconv_t>(-1);
  };
  SystemCalls.open = ProbedOpen;
  SystemCalls.mmap = [](void* Address, std::size_t Size, int Protection, int Flags, int Fd, off_t Offset) {
    return GMapFails ? (errno = ENOMEM, MAP_FAILED) : ::mmap(Address, Size, Protection, Flags, Fd, Offset);
  };
  SystemCalls.write = [](int Fd, const void* Data, std::size_t Count) -> ssize_t {
    if (Fd != STDERR_FILENO)
      return ::write(Fd, Data, Count);
    GReport.append(static_cast<const char*>(Data), Count);
    return static_cast<ssize_t>(Count);
  };
  test::TTempDir Dir;
  const std::string Database = Dir.Write("db.dat", test::Record("n", "", "a.txt"));
  const std::string Absent = (Dir.Path() / "absent.dat").string();
  const std::string Usage = std::string(UsageLine) + "\r\n";
  const std::pair<std::string, std::string> Unavailable = {"EEncodingError", "Code page 1251 is not available"},
                                            NoDescriptor = {"EInOutError", "Too many open files"},
                                            NoMemory = {"EOutOfMemory", "Out of memory"}, None;
  const struct {
    std::vector<std::string> Arguments;
    int ConverterErrno, ProbeErrno;
    bool MapFails;
    std::string Out;
    std::pair<std::string, std::string> Report; // its kind and its message; none: status 0
  } Cases[] = {
      {{}, EINVAL, 0, false, Usage, None},
      {{Absent}, EINVAL, 0, false, "", None},
      {{Database}, EINVAL, 0, false, "", Unavailable},
      {{Database}, ENOMEM, 0, false, "", NoMemory},
      {{Database}, EMFILE, 0, false, "", NoDescriptor},
      {{Database}, ENFILE, 0, false, "", NoDescriptor},
      {{Database}, EINVAL, EMFILE, false, "", NoDescriptor},
      {{Database}, EINVAL, ENFILE, false, "", NoDescriptor},
      {{Database}, EINVAL, EACCES, false, "", Unavailable}, // a descriptor could be had: not the cause
      {{Database}, EINVAL, 0, true, "", NoMemory},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Arguments.size() << " argument(s), errno " << C.ConverterErrno << " "
                                    << C.ProbeErrno << " " << C.MapFails);
    GConverterErrno = C.ConverterErrno, GProbeErrno = C.ProbeErrno, GMapFails = C.MapFails;
    GReport.clear();
    test::TRecordingSink Sink;
    TBufferedOutput Out(Sink);
    const int Status = RunReportingErrors(Out, [&] { RunCommandLine(C.Arguments, 1251, Out); });
    GConverterErrno = 0, GProbeErrno = 0, GMapFails = false;
    const auto& [Kind, Message] = C.Report;
    EXPECT_EQ(Status, Kind.empty() ? 0 : 1);
    EXPECT_EQ(Sink.Bytes, C.Out);
    if (Kind.empty())
      EXPECT_EQ(GReport, "");
    else
      EXPECT_TRUE(std::regex_match(
          GReport,
          std::regex("Exception " + Kind + " in module [^\r\n]+ at [0-9A-F]{8}\\.\r\n" + Message + "\\.\r\n\r\n")))
          << GReport;
  }
  EXPECT_TRUE(TCodePageTable(1251).Available());
}

} // namespace
} // namespace tolvane::sys
