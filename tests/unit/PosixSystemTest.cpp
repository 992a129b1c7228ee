// PosixSystemTest.cpp - the POSIX write loop and error codes, with system calls replaced through the hooks;
// and what the POSIX side does in its own way: error texts, files changed while held, the decoder's choices.
#include "BigDB/RecordStream.h"
#include "TempFile.h"
#include "fieldtext/AnsiToUtf8.h"
#include "platform/Exceptions.h"
#include "platform/System.h"
#include "platform/posix/SystemHooks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <string>

namespace tolvane::sys {
namespace {

// Each scripted step answers one write(): a byte count (at most what was offered) or -errno.
std::deque<long> GScript;
std::string GWritten;
std::vector<std::size_t> GOffered;

ssize_t ScriptedWrite(int, const void* Data, std::size_t Count) {
  GOffered.push_back(Count);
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

class StdOutputWriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    GScript.clear();
    GWritten.clear();
    GOffered.clear();
    hooks::RawWrite = ScriptedWrite;
  }
  void TearDown() override { hooks::RawWrite = ::write; }
};

TEST_F(StdOutputWriteTest, CompletesShortWritesAndRetriesInterruptions) {
  GScript = {3, -EINTR, 1, 0 + 100};
  const std::string Text = "0123456789";
  EXPECT_EQ(StdOutputWrite(Text.data(), Text.size()), 0);
  EXPECT_EQ(GWritten, Text);
  EXPECT_EQ(GOffered, (std::vector<std::size_t>{10, 7, 7, 6}));
}

TEST_F(StdOutputWriteTest, FailuresGiveTheirIOResult) {
  const std::pair<int, int> Cases[] = {{EPIPE, 232}, {ENOSPC, 112}, {EBADF, 6}, {EIO, 1117}};
  for (const auto& [Errno, Code] : Cases) {
    GScript = {2, -Errno};
    EXPECT_EQ(StdOutputWrite("abcd", 4), Code);
  }
}

TEST_F(StdOutputWriteTest, AWriteThatTakesNothingIsAnError) {
  GScript = {0};
  EXPECT_NE(StdOutputWrite("abcd", 4), 0);
}

TEST(ErrnoToIOResultTest, Cases) {
  const std::pair<int, int> Cases[] = {
      {EPIPE, 232}, {ENOSPC, 112}, {EACCES, 5}, {EPERM, 5},     {EBADF, 6},   {ENOENT, 2},
      {EMFILE, 4},  {ENFILE, 4},   {EIO, 1117}, {EFBIG, 223},   {EDQUOT, 1295}, {EROFS, EROFS},
  };
  for (const auto& [Errno, Code] : Cases)
    EXPECT_EQ(hooks::ErrnoToIOResult(Errno), Code) << Errno;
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

// A code page the C library cannot convert is an error, not empty text.
TEST(PosixCodePageTest, ConverterUnavailable) {
  hooks::IconvOpen = [](const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  };
  EXPECT_FALSE(TCodePageTable(1251).Available());
  EXPECT_THROW(TAnsiToUtf8(1251), EEncodingError);
  hooks::IconvOpen = ::iconv_open;
  EXPECT_TRUE(TCodePageTable(1251).Available());
}

} // namespace
} // namespace tolvane::sys
