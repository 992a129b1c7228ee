// RecordStreamTest.cpp - the record stream, the share record layout and the read-ahead file stream.
#include "BigDB/RecordStream.h"
#include "TempFile.h"
#include "errors/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

namespace tolvane {
namespace {

using test::Record;

class RecordStreamTest : public ::testing::Test {
protected:
  // A database of Count records whose nicknames are "r1", "r2", ... and Extra bytes of a partial record.
  std::string Database(int Count, std::size_t Extra = 0) {
    std::string Bytes;
    for (int I = 1; I <= Count; ++I)
      Bytes += Record(std::string("r").append(std::to_string(I)), "TTH", "name");
    Bytes += std::string(Extra, 'p');
    return Dir.Write("db.dat", Bytes);
  }
  test::TTempDir Dir;
};

TEST_F(RecordStreamTest, RecordCountIgnoresAPartialRecord) {
  const std::pair<std::size_t, std::int64_t> Cases[] = {{0, 0}, {334, 0}, {335, 1}, {336, 1}, {3 * 335 + 100, 3}};
  for (const auto& [Size, Count] : Cases) {
    TRecordStream Stream(Dir.Write("sized.dat", std::string(Size, 'x')));
    EXPECT_EQ(Stream.RecordCount(), Count) << Size << " bytes";
  }
}

TEST_F(RecordStreamTest, WalksFromFirstToLastAndStaysOnTheLast) {
  const std::pair<int, std::size_t> Cases[] = {{1, 0}, {3, 100}}; // records, and bytes of a partial one
  for (const auto& [Count, Extra] : Cases) {
    SCOPED_TRACE(Count);
    TRecordStream Stream(Database(Count, Extra));
    Stream.First();
    for (int RecNo = 1; RecNo < Count; ++RecNo) {
      EXPECT_EQ(Stream.RecNo(), RecNo);
      EXPECT_TRUE(Stream.Next());
    }
    EXPECT_EQ(Stream.RecNo(), Count);
    EXPECT_FALSE(Stream.Next());
    EXPECT_EQ(Stream.RecNo(), Count);
    Stream.First();
    EXPECT_EQ(Stream.RecNo(), 1);
  }
}

TEST_F(RecordStreamTest, ReadRecordStaysOnTheRecord) {
  TRecordStream Stream(Database(2));
  Stream.First();
  ASSERT_TRUE(Stream.Next());
  ShareRecord A, B;
  EXPECT_EQ(Stream.ReadRecord(&A), 335);
  EXPECT_EQ(Stream.ReadRecord(&B), 335);
  EXPECT_EQ(A.Value(A.Nick), "r2");
  EXPECT_EQ(B.Value(B.Nick), "r2");
  EXPECT_EQ(Stream.RecNo(), 2);
}

TEST_F(RecordStreamTest, ShortReadAtTheEnd) {
  TRecordStream Stream(Database(1, 100));
  Stream.First();
  Stream.Seek(std::int64_t{335}, TSeekOrigin::Beginning);
  ShareRecord R;
  EXPECT_EQ(Stream.ReadRecord(&R), 100);
  EXPECT_EQ(Stream.ReadError(), 0);  // the end of the file is no failure
  EXPECT_EQ(Stream.Position(), 100); // back by a whole record, whatever the read delivered
}

// A file that shrinks while it is read (possible where holding it is an advisory lock) is tested in
// PosixSystemTest.cpp; on Windows nobody can change it while it is held (WindowsSystemTest.cpp).

// Counts, positions and record numbers are 64-bit: a sparse file of more than 2^31 records.
TEST_F(RecordStreamTest, MoreThan2To31Records) {
  const std::int64_t Records = (std::int64_t{1} << 31) + 2;
  const std::string Path = Dir.Write("huge.dat", Record("first", "", ""));
  // Extended by writing its last byte: resize_file of the MinGW C++ library refuses sizes beyond 2 GiB.
  std::fstream(Path, std::ios::binary | std::ios::in | std::ios::out).seekp(Records * 335 + 6).put('\0');
  ASSERT_EQ(std::filesystem::file_size(Path), static_cast<std::uintmax_t>(Records * 335 + 7));
  TRecordStream Stream(Path);
  EXPECT_EQ(Stream.RecordCount(), Records);
  Stream.Seek((Records - 2) * 335, TSeekOrigin::Beginning);
  EXPECT_EQ(Stream.RecNo(), Records - 1);
  EXPECT_TRUE(Stream.Next());
  ShareRecord R;
  EXPECT_EQ(Stream.ReadRecord(&R), 335);
  EXPECT_EQ(Stream.RecNo(), Records);
  EXPECT_FALSE(Stream.Next());
  EXPECT_EQ(Stream.RecNo(), Records);
}

// A derived stream changes the record size by overriding RecordSize alone.
TEST_F(RecordStreamTest, RecordSizeIsVirtual) {
  struct TTenByteStream : TRecordStream {
    using TRecordStream::TRecordStream;
    std::int64_t RecordSize() const override { return 10; }
  };
  TTenByteStream Stream(Dir.Write("ten.dat", "0123456789abcdefghijABCDEFGHIJxyz"));
  EXPECT_EQ(Stream.RecordCount(), 3);
  Stream.First();
  ASSERT_TRUE(Stream.Next());
  char Buffer[10];
  EXPECT_EQ(Stream.ReadRecord(Buffer), 10);
  EXPECT_EQ(std::string(Buffer, 10), "abcdefghij");
  ASSERT_TRUE(Stream.Next());
  EXPECT_FALSE(Stream.Next());
  EXPECT_EQ(Stream.RecNo(), 3);
}

TEST(ShareRecordTest, FieldValues) {
  struct TCase {
    std::string Bytes;
    std::string Nick, Tth, Name;
  };
  const TCase Cases[] = {
      {Record("", "", ""), "", "", ""},
      {Record("Bob", std::string(39, 'T'), "song.mp3"), "Bob", std::string(39, 'T'), "song.mp3"},
      // A nickname length of 40 runs on through the hash text's length byte into its text.
      {Record("abc", "HASH", "n", 40),
       "abc" + std::string(27, test::Pad) +
           "\x04"
           "HASH" +
           std::string(5, test::Pad),
       "HASH", "n"},
      // The longest reach: a file name of 255 bytes ends at offset 326, inside the record.
      {Record("", "", std::string(255, 'f')), "", "", std::string(255, 'f')},
  };
  for (const auto& C : Cases) {
    ShareRecord R;
    std::memcpy(&R, C.Bytes.data(), sizeof R);
    EXPECT_EQ(R.Value(R.Nick), C.Nick);
    EXPECT_EQ(R.Value(R.TTH), C.Tth);
    EXPECT_EQ(R.Value(R.FileName), C.Name);
  }
}

TEST(FileStreamTest, OpenFailureNamesTheAbsolutePath) {
  test::TTempDir Dir;
  const auto Saved = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  try {
    TFileStream Stream("sub/../missing.dat");
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFOpenError& E) {
    // The path made absolute against the current directory, then the system's text, whose wording is each
    // system's own (checked in PosixSystemTest.cpp and WindowsSystemTest.cpp).
    const std::string Head =
        "Cannot open file \"" + (std::filesystem::current_path() / "missing.dat").string() + "\". ";
    EXPECT_TRUE(E.Message().starts_with(Head) && E.Message().size() > Head.size()) << E.Message();
  }
  std::filesystem::current_path(Saved);
}

TEST(FileStreamTest, OpenFailsWhileAnotherHolderHasTheFile) {
  test::TTempDir Dir;
  const std::string Path = Dir.Write("held.dat", "x");
  TFileStream Holder(Path);
  EXPECT_THROW(TFileStream Second(Path), EFOpenError);
}

// Reads and seeks in any order, across read-ahead refills, give the file's bytes.
TEST(FileStreamTest, ReadAheadGivesTheFileBytes) {
  test::TTempDir Dir;
  std::mt19937 Random(1);
  std::string Bytes(2 * TFileStream::ReadAheadSize + 1234, '\0');
  for (char& C : Bytes)
    C = static_cast<char>(Random());
  TFileStream Stream(Dir.Write("random.dat", Bytes));
  const auto Size = static_cast<std::int64_t>(Bytes.size());
  EXPECT_EQ(Stream.Size(), Size);
  std::string Buffer(TFileStream::ReadAheadSize + 10, '\0');
  for (int Round = 0; Round < 500; ++Round) {
    const std::int64_t At = Random() % (Size + 100);
    const auto Count = static_cast<std::int32_t>(Round % 50 == 0 ? Buffer.size() : Random() % 700);
    ASSERT_EQ(Stream.Seek(At, TSeekOrigin::Beginning), At);
    const std::int32_t Got = Stream.Read(Buffer.data(), Count);
    const std::int64_t Expected = std::max<std::int64_t>(0, std::min<std::int64_t>(Count, Size - At));
    ASSERT_EQ(Got, Expected) << "at " << At;
    ASSERT_EQ(Buffer.substr(0, static_cast<std::size_t>(Got)),
              Bytes.substr(static_cast<std::size_t>(std::min(At, Size)), static_cast<std::size_t>(Got)));
    ASSERT_EQ(Stream.Position(), At + Got);
  }
}

// The file is closed on every way out of the stream's making: when its read-ahead buffer cannot be had, the
// file can be opened again at once, which a handle left open (and holding it) would prevent.
bool GFailReadAhead = false;

TEST(FileStreamTest, NothingStaysOpenWhenTheStreamCannotBeMade) {
  test::TTempDir Dir;
  const std::string Path = Dir.Write("db.dat", Record("n", "", ""));
  GFailReadAhead = true;
  EXPECT_THROW(TRecordStream Stream(Path), std::bad_alloc);
  GFailReadAhead = false;
  TRecordStream Stream(Path);
  EXPECT_EQ(Stream.RecordCount(), 1);
}

TEST(FileStreamTest, SeekBeforeTheStartIsRefused) {
  test::TTempDir Dir;
  TFileStream Stream(Dir.Write("f.dat", "abcdef"));
  Stream.Seek(std::int64_t{3}, TSeekOrigin::Beginning);
  EXPECT_EQ(Stream.Seek(std::int64_t{-4}, TSeekOrigin::Current), -1);
  EXPECT_EQ(Stream.Position(), 3);
  EXPECT_EQ(Stream.Seek(std::int64_t{-6}, TSeekOrigin::End), 0);
}

} // namespace
} // namespace tolvane

// Arrays from the heap, but the read-ahead buffer while the test above asks for its allocation to fail.
void* operator new[](std::size_t Size) {
  if (tolvane::GFailReadAhead && Size == static_cast<std::size_t>(tolvane::TFileStream::ReadAheadSize))
    throw std::bad_alloc();
  if (void* Memory = std::malloc(Size != 0 ? Size : 1))
    return Memory;
  throw std::bad_alloc();
}
void operator delete[](void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t) noexcept { std::free(Memory); }
