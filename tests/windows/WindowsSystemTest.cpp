// WindowsSystemTest.cpp - the Win32 side of the platform layer: standard output kinds and writes, the
// no-sharing open and its error texts, the ends of a named pipe, the WTF-8 names and path forms, the system's
// code-page tables, the program's own module.
#include "../unit/TempFile.h"
#include "BigDB/RecordStream.h"
#include "codepages/CodePages.h"
#include "errors/Exceptions.h"
#include "platform/System.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsText.h"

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
  // A \\?\ path is reported as given; "held.dat." in that form is a file of its own, which is not there.
  const std::pair<std::string, DWORD> Cases[] = {{Missing, ERROR_FILE_NOT_FOUND},
                                                 {Held, ERROR_SHARING_VIOLATION},
                                                 {R"(\\?\)" + Held, ERROR_SHARING_VIOLATION},
                                                 {R"(\\?\)" + Held + ".", ERROR_FILE_NOT_FOUND}};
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
      {R"(\\?\)" + (Dir.Path() / "file.dat").string(), true},
      {R"(\\?\)" + (Dir.Path() / "file.dat.").string(), false}, // as given: not file.dat
      {R"(\\?\)" + (Dir.Path() / "file.dat ").string(), false},
      {(Dir.Path() / "file.dat.").string(), true}, // an ordinary path loses its trailing dot
      // No named pipe has attributes: the open decides whether one is there.
      {R"(\\.\pipe\tolvane-none)", true},
      {R"(\\?\pipe\tolvane-none)", true},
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

// However a named pipe's server ends the connection once the reader has everything - closing its end, or
// flushing and disconnecting as Win32 servers do - the reader sees the end of the data; in either form of name.
TEST(WindowsFileTest, EveryEndOfANamedPipeIsTheEndOfTheData) {
  const std::pair<const char*, bool> Cases[] = {
      {R"(\\.\pipe\tolvane-unit)", false},
      {R"(\\.\pipe\tolvane-unit)", true},
      {R"(\\?\pipe\tolvane-unit)", false},
      {R"(\\?\pipe\tolvane-unit)", true},
  };
  for (const auto& [Name, Disconnect] : Cases) {
    SCOPED_TRACE(std::string(Name) + (Disconnect ? ", disconnected" : ", closed"));
    const HANDLE Server = ::CreateNamedPipeA(R"(\\.\pipe\tolvane-unit)", PIPE_ACCESS_OUTBOUND,
                                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 0, 0, nullptr);
    ASSERT_NE(Server, INVALID_HANDLE_VALUE);
    const TFileHandle File = FileOpenExclusive(Name);
    const THandle Client = File.Get();
    EXPECT_EQ(FileSize(Client), -1); // read to its end
    DWORD Put = 0;
    ASSERT_TRUE(::WriteFile(Server, "abc", 3, &Put, nullptr));
    char Buffer[8];
    EXPECT_EQ(FileRead(Client, Buffer, sizeof Buffer), 3);
    if (Disconnect) {
      EXPECT_TRUE(::FlushFileBuffers(Server)); // at once: the reader has everything
      EXPECT_TRUE(::DisconnectNamedPipe(Server));
    }
    ::CloseHandle(Server);
    EXPECT_EQ(FileRead(Client, Buffer, sizeof Buffer), 0);
  }
}

TEST(WindowsFileTest, AFailedReadIsAFailure) {
  test::TTempDir Dir;
  const HANDLE WriteOnly = ::CreateFileA(Dir.Write("db.dat", "abc").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(WriteOnly, INVALID_HANDLE_VALUE);
  char Buffer[8];
  EXPECT_EQ(FileRead(reinterpret_cast<THandle>(WriteOnly), Buffer, sizeof Buffer), -1);
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
  ::CloseHandle(WriteOnly);
}

// The lead-byte ranges the program knows are the system's own.
TEST(WindowsCodePageTest, LeadBytesAreTheSystems) {
  for (const codepages::TCodePage& Row : codepages::All) {
    const int CodePage = Row.Number;
    CPINFO Info;
    ASSERT_TRUE(::GetCPInfo(static_cast<UINT>(CodePage), &Info)) << CodePage;
    EXPECT_EQ(Row.Kind == codepages::TKind::DoubleByte, Info.MaxCharSize == 2) << CodePage;
    for (int Byte = 0; Byte < 256; ++Byte)
      EXPECT_EQ(codepages::IsLeadByte(CodePage, static_cast<unsigned char>(Byte)),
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

// Every UTF-16 text goes into WTF-8 and back unit for unit: at each length's boundary, a surrogate pair as one
// four-byte sequence, a surrogate without its partner (at either end, or the wrong way round) as three bytes.
TEST(WindowsTextTest, Wtf8GoesBothWays) {
  const std::pair<std::wstring, std::string> Cases[] = {
      {L"", ""},
      {L"db.dat", "db.dat"},
      {L"\x7F\x80\x7FF\x800\xFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {L"\xD800\xDC00\xDBFF\xDFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {L"a\xD800.dat", "a\xED\xA0\x80.dat"},
      {L"\xDC00-\xDBFF", "\xED\xB0\x80-\xED\xAF\xBF"},
      {L"\xDFFF\xD800", "\xED\xBF\xBF\xED\xA0\x80"},
      {L"\xD800\xD800\xDC00", "\xED\xA0\x80\xF0\x90\x80\x80"},
  };
  for (const auto& [Wide, Bytes] : Cases) {
    EXPECT_EQ(Wtf8FromUtf16(Wide), Bytes);
    EXPECT_EQ(Utf16FromWtf8(Bytes), Wide) << Bytes;
  }
}

// For text without lone surrogates WTF-8 is UTF-8 as the system writes it: every character of the BMP and a
// pair at each end of the others.
TEST(WindowsTextTest, ValidTextIsTheSystemsUtf8) {
  std::wstring All;
  for (wchar_t Unit = 1; Unit != 0; ++Unit)
    if (Unit < 0xD800 || Unit > 0xDFFF)
      All += Unit;
  All += L"\xD800\xDC00\xD800\xDFFF\xDBFF\xDC00\xDBFF\xDFFF";
  std::string System(All.size() * 4, '\0');
  System.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, All.data(), static_cast<int>(All.size()),
                                                               System.data(), static_cast<int>(System.size()), nullptr,
                                                               nullptr)));
  EXPECT_EQ(Wtf8FromUtf16(All), System);
  EXPECT_EQ(Utf16FromWtf8(System), All);
}

// Bytes that are no character of WTF-8 - never made by the program, but a text may be cut - give U+FFFD for
// the longest start of a sequence, and no byte after it is taken.
TEST(WindowsTextTest, MalformedBytesGiveReplacementCharacters) {
  const std::pair<std::string, std::wstring> Cases[] = {
      {"\x80", L"\xFFFD"},
      {"\xC0\x80", L"\xFFFD\xFFFD"},                     // overlong
      {"\xE0\x9F\xBF", L"\xFFFD\xFFFD\xFFFD"},           // overlong
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"}, // beyond U+10FFFF
      {"\xF5\xFF", L"\xFFFD\xFFFD"},
      {"\xE2\x82", L"\xFFFD"}, // cut short
      {"\xF0\x9F\x98-", L"\xFFFD-"},
      {"\xC3\"", L"\xFFFD\""}, // no byte after a broken sequence is taken with it
  };
  for (const auto& [Bytes, Wide] : Cases)
    EXPECT_EQ(Utf16FromWtf8(Bytes), Wide) << Bytes;
}

TEST(WindowsTextTest, PathForms) {
  const std::pair<std::string, bool> Verbatim[] = {
      {R"(\\?\D:\x.dat.)", true}, {R"(\\?\UNC\server\share\x.dat)", true},
      {R"(\\?\pipe\db)", true},   {R"(\\.\pipe\db)", false},
      {R"(D:\x.dat.)", false},    {"//?/D:/x.dat", false},
      {R"(\\?)", false},
  };
  for (const auto& [Path, Expected] : Verbatim)
    EXPECT_EQ(IsVerbatimPath(Path), Expected) << Path;
  const std::pair<std::wstring, bool> Pipes[] = {
      {LR"(\\.\pipe\db)", true},     {LR"(\\?\pipe\db)", true}, {LR"(\\.\PIPE\db)", true},
      {LR"(\\?\Pipe\db)", true},     {LR"(\\.\pipe\)", false},  {LR"(\\.\pipes\db)", false},
      {LR"(\\?\D:\pipe\db)", false}, {LR"(D:\pipe\db)", false}, {LR"(\\server\pipe\db)", false},
  };
  for (const auto& [Path, Expected] : Pipes)
    EXPECT_EQ(IsNamedPipePath(Path), Expected) << Wtf8FromUtf16(Path);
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
