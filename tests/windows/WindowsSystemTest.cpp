// WindowsSystemTest.cpp - the Win32 side of the platform layer: standard output kinds and writes, the
// no-sharing open and its error texts, the system's code-page tables, the program's own module.
#include "../unit/TempFile.h"
#include "BigDB/RecordStream.h"
#include "fieldtext/AnsiToUtf8.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/PortableText.h"
#include "platform/System.h"
#include "platform/windows/WindowsApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

using namespace std::string_literals;

namespace tolvane::sys {
namespace {

// The system's own text for an error code, trimmed as the program trims it. The wording differs between
// Windows and Wine, and with the system's language, so the tests ask the system for it.
std::string SystemText(DWORD Code) {
  char Text[512] = "";
  ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0, Text, sizeof Text,
                   nullptr);
  return TrimSystemText(Text);
}

// Standard output replaced by a given handle for one test, and put back afterwards.
class StdOutputTest : public ::testing::Test {
protected:
  void SetUp() override { FSaved = ::GetStdHandle(STD_OUTPUT_HANDLE); }
  void TearDown() override {
    ::SetStdHandle(STD_OUTPUT_HANDLE, FSaved);
    StdOutputKind(); // forget the replaced handle
    for (const HANDLE Handle : FOwned)
      ::CloseHandle(Handle);
  }
  HANDLE Own(HANDLE Handle) {
    FOwned.push_back(Handle);
    return Handle;
  }
  TOutputKind KindOf(HANDLE Handle) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, Handle);
    return StdOutputKind();
  }

  test::TTempDir Dir;

private:
  HANDLE FSaved = nullptr;
  std::vector<HANDLE> FOwned;
};

TEST_F(StdOutputTest, KindFollowsTheFileType) {
  HANDLE Read, Write;
  ASSERT_TRUE(::CreatePipe(&Read, &Write, nullptr, 0));
  Own(Read);
  const HANDLE Disk =
      Own(::CreateFileA(Dir.Write("out.txt", "").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // The null device is a character device, as a console is: output to it goes line by line.
  const HANDLE Null = Own(::CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  const HANDLE Event = Own(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  const std::pair<const char*, std::pair<HANDLE, TOutputKind>> Cases[] = {
      {"pipe", {Own(Write), TOutputKind::Stream}},
      {"disk file", {Disk, TOutputKind::Stream}},
      {"character device", {Null, TOutputKind::Console}},
      {"null handle", {nullptr, TOutputKind::Invalid}},
      {"invalid handle", {INVALID_HANDLE_VALUE, TOutputKind::Invalid}},
      {"no file at all", {Event, TOutputKind::Invalid}},
  };
  for (const auto& [Name, Case] : Cases)
    EXPECT_EQ(KindOf(Case.first), Case.second) << Name;
}

TEST_F(StdOutputTest, WritesReachTheHandleAsTheyAre) {
  const std::string Path = Dir.Write("out.txt", "");
  const HANDLE File = ::CreateFileA(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_EQ(KindOf(File), TOutputKind::Stream);
  const std::string Bytes = "line\r\nnext\n\x1A\r\0end"s; // no text mode: nothing is added or rewritten
  const std::string Big(300000, 'b');                     // far more than a block
  const int First = StdOutputWrite(Bytes.data(), Bytes.size());
  const int Second = StdOutputWrite(Big.data(), Big.size());
  ::CloseHandle(File);
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Second, 0);
  std::ifstream In(Path, std::ios::binary);
  const std::string Got((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Got, Bytes + Big);
}

TEST_F(StdOutputTest, FailuresGiveTheSystemErrorCode) {
  // Wine reports a write to a pipe without a reader as ERROR_PIPE_NOT_CONNECTED (233); Windows as
  // ERROR_NO_DATA (232), the code the error report shows there.
  HANDLE Read, Write;
  ASSERT_TRUE(::CreatePipe(&Read, &Write, nullptr, 0));
  ::CloseHandle(Read);
  ASSERT_EQ(KindOf(Own(Write)), TOutputKind::Stream);
  const int Code = StdOutputWrite("abc", 3);
  EXPECT_TRUE(Code == ERROR_NO_DATA || Code == ERROR_PIPE_NOT_CONNECTED) << Code;

  const HANDLE ReadOnly = Own(::CreateFileA(Dir.Write("ro.txt", "").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
  ASSERT_EQ(KindOf(ReadOnly), TOutputKind::Stream);
  EXPECT_EQ(StdOutputWrite("abc", 3), ERROR_ACCESS_DENIED);
}

TEST(WindowsFileTest, OpenFailuresCarryTheSystemText) {
  test::TTempDir Dir;
  const std::string Held = Dir.Write("held.dat", "x");
  const std::string Missing = (Dir.Path() / "missing.dat").string();
  TFileStream Holder(Held);
  const std::pair<std::string, DWORD> Cases[] = {{Missing, ERROR_FILE_NOT_FOUND}, {Held, ERROR_SHARING_VIOLATION}};
  for (const auto& [Path, Code] : Cases) {
    try {
      TFileStream Stream(Path);
      ADD_FAILURE() << "opened " << Path;
    } catch (const EFOpenError& E) {
      EXPECT_FALSE(SystemText(Code).empty());
      EXPECT_EQ(E.Message(), "Cannot open file \"" + Path + "\". " + SystemText(Code));
    }
  }
}

TEST(WindowsFileTest, ExistenceTest) {
  test::TTempDir Dir;
  const std::pair<std::string, bool> Cases[] = {
      {Dir.Write("file.dat", "x"), true},
      {Dir.Path().string(), false}, // a directory
      {(Dir.Path() / "missing.dat").string(), false},
      {(Dir.Path() / "missing" / "file.dat").string(), false},
      {"", false},
  };
  for (const auto& [Path, Expected] : Cases)
    EXPECT_EQ(IsExistingNonDirectory(Path), Expected) << Path;
}

// No sharing: while the program holds the database, nobody can change it, so it cannot shrink under the
// reader (as it can on POSIX systems, where holding it is an advisory lock).
TEST(WindowsFileTest, HeldFileCannotBeChanged) {
  test::TTempDir Dir;
  const std::string Path = Dir.Write("db.dat", test::Record("r1", "", "") + test::Record("r2", "", ""));
  {
    TRecordStream Stream(Path);
    EXPECT_THROW(std::filesystem::resize_file(Path, 10), std::filesystem::filesystem_error);
    EXPECT_EQ(::CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Stream.RecordCount(), 2);
  }
  std::filesystem::resize_file(Path, 10); // released with the stream
  EXPECT_EQ(std::filesystem::file_size(Path), 10u);
}

// The lead-byte ranges the program knows are the system's own.
TEST(WindowsCodePageTest, LeadBytesAreTheSystems) {
  for (const int CodePage : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    CPINFO Info;
    ASSERT_TRUE(::GetCPInfo(static_cast<UINT>(CodePage), &Info)) << CodePage;
    EXPECT_EQ(IsDoubleByteCodePage(CodePage), Info.MaxCharSize == 2) << CodePage;
    for (int Byte = 0; Byte < 256; ++Byte)
      EXPECT_EQ(IsLeadByte(CodePage, static_cast<unsigned char>(Byte)),
                ::IsDBCSLeadByteEx(static_cast<UINT>(CodePage), static_cast<BYTE>(Byte)) != 0)
          << CodePage << " " << Byte;
  }
}

// The system's table, one character at a time: the private-use characters that strict decoding refuses
// are characters all the same; a pair the table leaves empty is none.
TEST(WindowsCodePageTest, CharactersOfTheTable) {
  const std::tuple<int, std::string, int> Cases[] = {
      {1252, "A", 'A'},          {1252, "\x81", 0x81},  {874, "\xDB", 0xF8C1}, {932, "\xA0", 0xF8F0},
      {932, "\x82\xA0", 0x3042}, {932, "\x85\x40", -1}, {932, "\x82", -1},     {949, "\xA2\xE8", -1},
  };
  for (const auto& [CodePage, Bytes, Unit] : Cases)
    EXPECT_EQ(TCodePageTable(CodePage).Character(Bytes), Unit) << CodePage;
}

TEST(WindowsModuleTest, NameAndImageOffset) {
  EXPECT_EQ(ModuleFileName(), "tolvane_unit_tests.exe");
  // An address in this program lies inside its image.
  const auto* Base = reinterpret_cast<const char*>(::GetModuleHandleA(nullptr));
  const auto* Nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(Base + reinterpret_cast<const IMAGE_DOS_HEADER*>(Base)->e_lfanew);
  const std::uintptr_t Offset = ImageOffset(reinterpret_cast<const void*>(&ModuleFileName));
  EXPECT_GT(Offset, 0u);
  EXPECT_LT(Offset, Nt->OptionalHeader.SizeOfImage);
}

} // namespace
} // namespace tolvane::sys
