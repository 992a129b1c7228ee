// System.cpp (Windows) - the operating-system services of System.h over the Win32 API.
//
// Texts crossing this layer (command line, paths, system messages) are WTF-8 (WindowsText.h), through the ...W
// functions, so that any name Windows can hold reaches the file it names. I/O result codes are GetLastError
// values as the system gives them.
#include "platform/System.h"

#include "errors/Exceptions.h"
#include "platform/CommandLine.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsText.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace tolvane::sys {

namespace {

static_assert(sizeof(THandle) == sizeof(HANDLE));
static_assert(sizeof(wchar_t) == sizeof(char16_t));

thread_local int GLastError = 0;

// Standard output as found when its kind was asked for; null until then.
HANDLE GStdOutput = nullptr;

HANDLE ToHandle(THandle Handle) { return reinterpret_cast<HANDLE>(Handle); }

// The path made absolute against the current directory; empty when the system cannot make it so.
std::wstring FullPath(const std::string& Path) {
  const std::wstring Name = Utf16FromWtf8(Path);
  const DWORD Needed = ::GetFullPathNameW(Name.c_str(), 0, nullptr, nullptr);
  if (Needed == 0)
    return {};
  std::wstring Result(Needed, L'\0');
  const DWORD Length = ::GetFullPathNameW(Name.c_str(), Needed, Result.data(), nullptr);
  if (Length == 0 || Length >= Needed)
    return {}; // the current directory changed between the two calls
  Result.resize(Length);
  return Result;
}

// The name under which the file functions find Path at any length: its absolute path in the \\?\ form,
// which they take as it is, without the limit of MAX_PATH characters. A path the user gave in that form is
// used exactly as given: making it absolute would strip its trailing dots and blanks and name another file.
// Device names (\\.\...) stay as they are.
std::wstring SystemPath(const std::string& Path) {
  if (IsVerbatimPath(Path))
    return Utf16FromWtf8(Path);
  const std::wstring Full = FullPath(Path);
  if (Full.empty() || Full.starts_with(LR"(\\?\)") || Full.starts_with(LR"(\\.\)"))
    return Full;
  if (Full.starts_with(LR"(\\)"))
    return LR"(\\?\UNC\)" + Full.substr(2); // \\server\share\...
  return LR"(\\?\)" + Full;
}

// The calling thread's last error as an I/O result; never 0, since a failure must stay a failure.
int LastSystemError() {
  const DWORD Error = ::GetLastError();
  return Error != ERROR_SUCCESS ? static_cast<int>(Error) : ERROR_GEN_FAILURE;
}

std::int64_t Failed() {
  GLastError = LastSystemError();
  return -1;
}

// The system's text for an error code; empty when the system has none.
std::string SystemErrorText(DWORD Code) {
  wchar_t* Buffer = nullptr;
  const DWORD Length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  std::string Text = Length > 0 && Buffer != nullptr ? Wtf8FromUtf16(std::wstring_view(Buffer, Length)) : std::string();
  if (Buffer != nullptr)
    ::LocalFree(Buffer);
  return Text;
}

// A count for one ReadFile or WriteFile call: negative counts are 0, and more than a DWORD holds is cut.
DWORD CallSize(std::int64_t Count) { return static_cast<DWORD>(std::clamp<std::int64_t>(Count, 0, MAXDWORD)); }

} // namespace

// ---- Process ----

void InitProcess() {
  // Standard output is written with WriteFile, below the C runtime and its text mode; a write to a pipe whose
  // reader has gone fails with an error code and raises no signal; and a new handle never takes the place of
  // a missing standard handle. What is left is to find the program's name while memory is there.
  ModuleFileName();
}

std::vector<std::string> Arguments(int, char**) {
  // The command line as the process received it, in UTF-16, split by the program's own rule rather than the
  // C runtime's (which treats backslashes before quotes as escapes). In WTF-8 the rule's bytes - white space
  // and the double quote - are never part of another character, and a name with a lone surrogate keeps it.
  // Its first word is the program name.
  std::vector<std::string> Words = SplitCommandLine(Wtf8FromUtf16(::GetCommandLineW()));
  if (!Words.empty())
    Words.erase(Words.begin());
  return Words;
}

std::string_view ModuleFileName() {
  // Found once, into memory of its own: a report must not need the heap. A file name is at most MAX_PATH
  // characters, up to three UTF-8 bytes each.
  static char Name[3 * MAX_PATH];
  static int NameSize = 0;
  if (NameSize == 0) {
    wchar_t Path[32768]; // the longest path Windows has
    const DWORD Length = ::GetModuleFileNameW(nullptr, Path, static_cast<DWORD>(std::size(Path)));
    const std::wstring_view Found =
        Length > 0 && Length < std::size(Path) ? std::wstring_view(Path, Length) : L"Tolvane.exe";
    const std::wstring_view Base = Found.substr(Found.find_last_of(L"\\/:") + 1);
    NameSize =
        ::WideCharToMultiByte(CP_UTF8, 0, Base.data(), static_cast<int>(std::min<std::size_t>(Base.size(), MAX_PATH)),
                              Name, static_cast<int>(sizeof Name), nullptr, nullptr);
  }
  return {Name, static_cast<std::size_t>(NameSize)};
}

std::uintptr_t ImageOffset(const void* Address) {
  // The program is one static image: its code lies at and after the base of the process's own module.
  const auto Base = reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
  const auto At = reinterpret_cast<std::uintptr_t>(Address);
  return At >= Base ? At - Base : At;
}

// ---- Files ----

bool IsExistingNonDirectory(const std::string& Path) {
  const std::wstring Name = SystemPath(Path);
  // The system reports no attributes of a named pipe: for a pipe, the open decides, so that a pipe that is not
  // there fails the run rather than giving an empty feed.
  if (IsNamedPipePath(Name))
    return true;
  const DWORD Attributes = ::GetFileAttributesW(Name.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ExpandFileName(const std::string& Path) {
  if (IsVerbatimPath(Path))
    return Path; // the name opened, as SystemPath uses it
  const std::wstring Full = FullPath(Path);
  return Full.empty() ? Path : Wtf8FromUtf16(Full);
}

TFileHandle FileOpenExclusive(const std::string& Path) {
  // Share mode 0: while the file is open nobody else can open it, and the open fails while anybody else has.
  const HANDLE File =
      ::CreateFileW(SystemPath(Path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File != INVALID_HANDLE_VALUE)
    return TFileHandle(reinterpret_cast<THandle>(File));
  const DWORD Error = ::GetLastError();
  RaiseFOpenError(ExpandFileName(Path), SystemErrorText(Error));
}

TFileHandle FileOpenShared(const std::string& Path) {
  // Every share mode: others may read, write, rename or delete the file while it is open here.
  const HANDLE File =
      ::CreateFileW(SystemPath(Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File != INVALID_HANDLE_VALUE)
    return TFileHandle(reinterpret_cast<THandle>(File));
  const DWORD Error = ::GetLastError();
  RaiseFOpenError(ExpandFileName(Path), SystemErrorText(Error));
}

void FileClose(THandle Handle) { ::CloseHandle(ToHandle(Handle)); }

std::int64_t FileSize(THandle Handle) {
  LARGE_INTEGER Size;
  if (::GetFileType(ToHandle(Handle)) != FILE_TYPE_DISK || !::GetFileSizeEx(ToHandle(Handle), &Size))
    return -1; // a pipe, or a character device: read to its end
  return Size.QuadPart;
}

std::int64_t FileRead(THandle Handle, void* Buffer, std::int64_t Count) {
  DWORD Got = 0;
  if (!::ReadFile(ToHandle(Handle), Buffer, CallSize(Count), &Got, nullptr)) {
    // A pipe has ended when its writer has closed it (ERROR_BROKEN_PIPE) or, as a Win32 server ends a
    // connection after flushing it, disconnected it (ERROR_PIPE_NOT_CONNECTED). Neither tells a writer that
    // finished from one that died: the end of the data is all a pipe can show.
    const DWORD Error = ::GetLastError();
    return Error == ERROR_BROKEN_PIPE || Error == ERROR_PIPE_NOT_CONNECTED ? 0 : Failed();
  }
  return Got;
}

std::int64_t FileSeek(THandle Handle, std::int64_t Offset, TSeekOrigin Origin) {
  const DWORD Method = Origin == TSeekOrigin::Beginning ? FILE_BEGIN
                       : Origin == TSeekOrigin::Current ? FILE_CURRENT
                                                        : FILE_END;
  LARGE_INTEGER Distance, Position;
  Distance.QuadPart = Offset;
  if (!::SetFilePointerEx(ToHandle(Handle), Distance, &Position, Method))
    return Failed();
  return Position.QuadPart;
}

int LastError() { return GLastError; }

// ---- Standard output and standard error ----

TOutputKind StdOutputKind() {
  GStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (GStdOutput == nullptr || GStdOutput == INVALID_HANDLE_VALUE)
    return TOutputKind::Invalid;
  switch (::GetFileType(GStdOutput)) {
  case FILE_TYPE_CHAR: return TOutputKind::Console;
  case FILE_TYPE_DISK:
  case FILE_TYPE_PIPE: return TOutputKind::Stream;
  default: return TOutputKind::Invalid; // not a handle, or of a type nobody writes a feed to
  }
}

TWriteResult StdOutputWriteOnce(const char* Data, std::size_t Size) {
  const HANDLE Output = GStdOutput != nullptr ? GStdOutput : ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD Put = 0;
  if (!::WriteFile(Output, Data, static_cast<DWORD>(std::min<std::size_t>(Size, MAXDWORD)), &Put, nullptr))
    return {0, LastSystemError()};
  return {Put};
}

void WaitForStdOutput() {
  // Never needed: the handles a program is given to write to block when they are full.
}

TWriteResult StdErrorWriteOnce(const char* Data, std::size_t Size) {
  const HANDLE Error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (Error == nullptr || Error == INVALID_HANDLE_VALUE)
    return {0, ERROR_INVALID_HANDLE};
  DWORD Put = 0;
  if (!::WriteFile(Error, Data, static_cast<DWORD>(std::min<std::size_t>(Size, MAXDWORD)), &Put, nullptr))
    return {0, LastSystemError()};
  return {Put};
}

void WaitForStdError() {
  // Never needed, as for standard output.
}

// ---- Code pages ----

int AnsiCodePage() { return static_cast<int>(::GetACP()); }

void StdErrorWriteReport(std::string_view Text) {
  // UTF-8 to UTF-16 to the OEM code page, in memory of its own: at most one UTF-16 unit per byte, and at
  // most two bytes of a double-byte OEM code page per unit.
  wchar_t Wide[1024];
  char Oem[2 * std::size(Wide)];
  const int Units =
      ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(std::min(Text.size(), std::size(Wide))), Wide,
                            static_cast<int>(std::size(Wide)));
  const int Size = ::WideCharToMultiByte(CP_OEMCP, 0, Wide, Units, Oem, static_cast<int>(sizeof Oem), nullptr, nullptr);
  StdErrorWrite(Oem, static_cast<std::size_t>(Size));
}

struct TCodePageTable::TState {
  WCHAR DefaultCharacter; // what the code page's table gives a byte it defines nothing for
};

TCodePageTable::TCodePageTable(int CodePage) : FCodePage(CodePage) {
  CPINFOEXW Info;
  if (codepages::IsAnsi(CodePage) && ::GetCPInfoExW(static_cast<UINT>(CodePage), 0, &Info))
    FState.reset(new TState{Info.UnicodeDefaultChar});
}

TCodePageTable::~TCodePageTable() = default;

int TCodePageTable::SystemCharacter(std::string_view Bytes, bool Lead) const {
  const auto CodePage = static_cast<UINT>(FCodePage);
  const int Size = static_cast<int>(Bytes.size());
  wchar_t Units[2];
  if (::MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Bytes.data(), Size, Units, 2) == 1)
    return Units[0];
  // Strict decoding also refuses the single bytes that the table gives a private-use character (0xDB of 874,
  // 0xA0 of 932, ...), which the table defines all the same: anything but its default character is defined.
  if (!Lead && ::MultiByteToWideChar(CodePage, 0, Bytes.data(), 1, Units, 2) == 1 &&
      Units[0] != FState->DefaultCharacter)
    return Units[0];
  return -1;
}

} // namespace tolvane::sys
