// PosixSystemTest.cpp - the POSIX write primitive and error codes, with system calls replaced through the
// hooks; and what the POSIX side does in its own way: error texts, files changed while held, a failed read
// under the conversion loop, the converter of a code page and the characters it lacks.
#include "BigDB/RecordStream.h"
#include "RecordingSink.h"
#include "TempFile.h"
#include "Tolvane/Converter.h"
#include "errors/Exceptions.h"
#include "platform/System.h"
#include "platform/posix/SystemHooks.h"
#include "platform/posix/WindowsCharacters.h"

#include <gtest/gtest.h>

#include <new>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>

namespace tolvane::sys {
namespace {

// A system-call hook pointed at a fake for as long as the guard lives, and put back when it goes, on every way
// out of a test.
template <typename TFunction> class THookGuard {
public:
  THookGuard(TFunction& Hook, TFunction Fake) : FHook(Hook), FSaved(Hook) { Hook = Fake; }
  ~THookGuard() { FHook = FSaved; }
  THookGuard(const THookGuard&) = delete;
  THookGuard& operator=(const THookGuard&) = delete;

private:
  TFunction& FHook;
  TFunction FSaved;
};

// The I/O result codes of the errno values the program maps (the others keep their own number).
constexpr std::pair<int, int> ErrnoCodes[] = {
    {EPIPE, 232}, {ENOSPC, 112}, {EACCES, 5}, {EPERM, 5},   {EBADF, 6},     {ENOENT, 2},
    {EMFILE, 4},  {ENFILE, 4},   {EIO, 1117}, {EFBIG, 223}, {EDQUOT, 1295}, {EROFS, EROFS},
};

// Each scripted step answers one write(): a byte count (at most what was offered) or -errno.
std::deque<long> GScript;
std::string GWritten;
int GPolls = 0;

ssize_t ScriptedWrite(int, const void* Data, std::size_t Count) {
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
  EXPECT_EQ(Fds[0].fd, STDOUT_FILENO);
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
  }
  THookGuard<decltype(hooks::RawWrite)> FWrite{hooks::RawWrite, ScriptedWrite};
  THookGuard<decltype(hooks::RawPoll)> FPoll{hooks::RawPoll, CountedPoll};
};

TEST_F(StdOutputWriteOnceTest, InterruptedWriteIsRetried) {
  GScript = {-EINTR, -EINTR, 3};
  const TWriteResult Result = StdOutputWriteOnce("abcd", 4);
  EXPECT_EQ(Result.Put, 3u);
  EXPECT_EQ(Result.Error, 0);
  EXPECT_EQ(GWritten, "abc");
}

TEST_F(StdOutputWriteOnceTest, FailuresGiveTheirIOResult) {
  for (const auto& [Errno, Code] : ErrnoCodes) {
    GScript = {-Errno};
    const TWriteResult Result = StdOutputWriteOnce("abcd", 4);
    EXPECT_EQ(Result.Error, Code) << Errno;
    EXPECT_FALSE(Result.Full);
  }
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

// A read that fails after the first one: the conversion loop ends the run after every whole document of the
// records the first read brought, and nothing of the next.
TEST(PosixFailedReadTest, EndsTheRunAfterTheWholeDocumentsBeforeIt) {
  static int GReads;
  GReads = 0;
  const THookGuard<decltype(hooks::RawRead)> Guard(hooks::RawRead, [](int Fd, void* Buffer, std::size_t Count) {
    if (++GReads == 1)
      return ::read(Fd, Buffer, Count);
    errno = EIO;
    return ssize_t{-1};
  });
  test::TTempDir Dir;
  std::string Bytes;
  for (int I = 0; I < 1000; ++I) // more than one read-ahead buffer
    Bytes += test::Record("nick", "TTH", "file.txt");
  const std::string Path = Dir.Write("db.dat", Bytes);
  const TFieldPreparer Preparer(1252);
  test::TRecordingSink Sink;
  TBufferedOutput Out(Sink);
  int Code = 0;
  try {
    TRecordStream Stream(Path);
    WriteFeed(Stream, Preparer, Out);
  } catch (const EInOutError& E) {
    Code = E.Code();
  }
  Out.Flush();
  EXPECT_EQ(Code, 1117);
  const int Whole = TFileStream::ReadAheadSize / 335;
  EXPECT_NE(Sink.Bytes.find("<sphinx:document id=\"" + std::to_string(Whole) + "\">"), std::string::npos);
  EXPECT_EQ(Sink.Bytes.find("<sphinx:document id=\"" + std::to_string(Whole + 1) + "\">"), std::string::npos);
  EXPECT_TRUE(Sink.Bytes.ends_with("</sphinx:document>\r\n"));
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
      int Library;
      {
        const THookGuard<decltype(hooks::WindowsOnly)> Alone(hooks::WindowsOnly,
                                                             [](int, std::string_view) { return -1; });
        Library = TCodePageTable(Run.CodePage).Character(Next);
      }
      EXPECT_EQ(Table.Character(Next), Library >= 0 ? Library : OfAnotherRun(Run.CodePage, Next)) << Outside;
    }
  }
}

// A code page the C library cannot convert is an error, not empty text; a converter that cannot be loaded for
// want of memory or of a descriptor says so.
TEST(PosixCodePageTest, ConverterThatCannotBeOpened) {
  static int GError;
  {
    const THookGuard<decltype(hooks::IconvOpen)> Guard(hooks::IconvOpen, [](const char*, const char*) {
      errno = GError;
      return reinterpret_cast<iconv_t>(-1);
    });
    GError = EINVAL;
    EXPECT_FALSE(TCodePageTable(1251).Available());
    EXPECT_THROW(TFieldPreparer(1251), EEncodingError);
    GError = ENOMEM;
    EXPECT_THROW(TCodePageTable(1251), std::bad_alloc);
    for (const int Error : {EMFILE, ENFILE}) {
      GError = Error;
      try {
        TCodePageTable Table(1251);
        ADD_FAILURE() << "no error for errno " << Error;
      } catch (const EInOutError& E) {
        EXPECT_EQ(E.Message(), "Too many open files");
      }
    }
  }
  EXPECT_TRUE(TCodePageTable(1251).Available());
}

} // namespace
} // namespace tolvane::sys
