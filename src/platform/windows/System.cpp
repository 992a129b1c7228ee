// System.cpp (Windows) - the operating-system services of System.h over the Win32 API.
//
// Texts crossing this layer (command line, paths, system messages) are in the ANSI code page, through the
// ...A functions. I/O result codes are GetLastError values as the system gives them.
#include "platform/System.h"

#include "platform/Exceptions.h"
#include "platform/PortableText.h"
#include "platform/windows/WindowsApi.h"

#include <algorithm>
#include <climits>

namespace tolvane::sys {

namespace {

static_assert(sizeof(THandle) == sizeof(HANDLE));
static_assert(sizeof(wchar_t) == sizeof(char16_t));

thread_local int GLastError = 0;

// Standard output as found when its kind was asked for; null until then.
HANDLE GStdOutput = nullptr;

HANDLE ToHandle(THandle Handle) { return reinterpret_cast<HANDLE>(Handle); }

// The calling thread's last error as an I/O result; never 0, since a failure must stay a failure.
int LastSystemError() {
  const DWORD Error = ::GetLastError();
  return Error != ERROR_SUCCESS ? static_cast<int>(Error) : ERROR_GEN_FAILURE;
}

std::int64_t Failed() {
  GLastError = LastSystemError();
  return -1;
}

// The system's text for an error code, in the ANSI code page, without its trailing ".\r\n"; empty when the
// system has none.
std::string SystemErrorText(DWORD Code) {
  char* Buffer = nullptr;
  const DWORD Length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, Code, 0, reinterpret_cast<char*>(&Buffer), 0, nullptr);
  std::string Text = Length > 0 && Buffer != nullptr ? std::string(Buffer, Length) : std::string();
  if (Buffer != nullptr)
    ::LocalFree(Buffer);
  return TrimSystemText(std::move(Text));
}

// A count for one ReadFile or WriteFile call: negative counts are 0, and more than a DWORD holds is cut.
DWORD CallSize(std::int64_t Count) { return static_cast<DWORD>(std::clamp<std::int64_t>(Count, 0, MAXDWORD)); }

} // namespace

// ---- Process ----

void InitProcess() {
  // Nothing to set up: standard output is written with WriteFile, below the C runtime and its text mode; a
  // write to a pipe whose reader has gone fails with an error code and raises no signal; and a new handle
  // never takes the place of a missing standard handle.
}

std::vector<std::string> Arguments(int, char**) {
  // The command line as the process received it, split by the program's own rule rather than the C
  // runtime's (which treats backslashes before quotes as escapes). Its first word is the program name.
  std::vector<std::string> Words = SplitCommandLine(::GetCommandLineA());
  if (!Words.empty())
    Words.erase(Words.begin());
  return Words;
}

std::string ModuleFileName() {
  std::string Path(MAX_PATH, '\0');
  for (;;) {
    const DWORD Length = ::GetModuleFileNameA(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0)
      return "Tolvane.exe";
    if (Length < Path.size()) {
      Path.resize(Length);
      break;
    }
    Path.resize(Path.size() * 2); // cut off: ask again with more room
  }
  // The name starts after the last separator. In a double-byte code page a separator's byte value can be the
  // second byte of a character, so the walk steps over whole characters.
  std::size_t Start = 0;
  for (std::size_t I = 0; I < Path.size(); ++I) {
    if (::IsDBCSLeadByte(static_cast<BYTE>(Path[I])))
      ++I;
    else if (Path[I] == '\\' || Path[I] == '/' || Path[I] == ':')
      Start = I + 1;
  }
  return Path.substr(Start);
}

std::uintptr_t ImageOffset(const void* Address) {
  // The program is one static image: its code lies at and after the base of the process's own module.
  const auto Base = reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr));
  const auto At = reinterpret_cast<std::uintptr_t>(Address);
  return At >= Base ? At - Base : At;
}

// ---- Files ----

bool IsExistingNonDirectory(const std::string& Path) {
  const DWORD Attributes = ::GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ExpandFileName(const std::string& Path) {
  const DWORD Needed = ::GetFullPathNameA(Path.c_str(), 0, nullptr, nullptr);
  if (Needed == 0)
    return Path;
  std::string Result(Needed, '\0');
  const DWORD Length = ::GetFullPathNameA(Path.c_str(), Needed, Result.data(), nullptr);
  if (Length == 0 || Length >= Needed)
    return Path; // the current directory changed between the two calls
  Result.resize(Length);
  return Result;
}

THandle FileOpenExclusive(const std::string& Path) {
  // Share mode 0: while the file is open nobody else can open it, and the open fails while anybody else has.
  const HANDLE File = ::CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
  if (File != INVALID_HANDLE_VALUE)
    return reinterpret_cast<THandle>(File);
  const DWORD Error = ::GetLastError();
  RaiseFOpenError(ExpandFileName(Path), SystemErrorText(Error));
}

void FileClose(THandle Handle) { ::CloseHandle(ToHandle(Handle)); }

std::int64_t FileRead(THandle Handle, void* Buffer, std::int64_t Count) {
  DWORD Got = 0;
  if (!::ReadFile(ToHandle(Handle), Buffer, CallSize(Count), &Got, nullptr))
    return Failed();
  return Got;
}

std::int64_t FileWrite(THandle Handle, const void* Buffer, std::int64_t Count) {
  DWORD Put = 0;
  if (!::WriteFile(ToHandle(Handle), Buffer, CallSize(Count), &Put, nullptr))
    return Failed();
  return Put;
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

bool FileTruncate(THandle Handle, std::int64_t Size) {
  // SetEndOfFile cuts at the file pointer; the pointer is put back afterwards, as a truncation leaves it.
  const std::int64_t Saved = FileSeek(Handle, 0, TSeekOrigin::Current);
  if (Saved < 0 || FileSeek(Handle, Size, TSeekOrigin::Beginning) < 0)
    return false;
  const bool Cut = ::SetEndOfFile(ToHandle(Handle)) != 0;
  if (!Cut)
    GLastError = LastSystemError();
  FileSeek(Handle, Saved, TSeekOrigin::Beginning);
  return Cut;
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

int StdOutputWrite(const char* Data, std::size_t Size) {
  const HANDLE Output = GStdOutput != nullptr ? GStdOutput : ::GetStdHandle(STD_OUTPUT_HANDLE);
  // A short write is completed: the loop hands over what is left until all is written or a write fails.
  while (Size > 0) {
    DWORD Put = 0;
    if (!::WriteFile(Output, Data, static_cast<DWORD>(std::min<std::size_t>(Size, MAXDWORD)), &Put, nullptr))
      return LastSystemError();
    if (Put == 0)
      return ERROR_IO_DEVICE; // a write that accepts nothing and reports nothing
    Data += Put;
    Size -= Put;
  }
  return 0;
}

void StdErrorWrite(const char* Data, std::size_t Size) {
  const HANDLE Error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (Error == nullptr || Error == INVALID_HANDLE_VALUE)
    return;
  DWORD Put = 0;
  ::WriteFile(Error, Data, static_cast<DWORD>(std::min<std::size_t>(Size, MAXDWORD)), &Put, nullptr);
}

// ---- Code pages ----

int AnsiCodePage() { return static_cast<int>(::GetACP()); }

std::string AnsiToOem(std::string Text) {
  if (!Text.empty())
    ::CharToOemBuffA(Text.data(), Text.data(), static_cast<DWORD>(std::min<std::size_t>(Text.size(), MAXDWORD)));
  return Text;
}

namespace {

// MultiByteToWideChar needs no converter object: FState only marks a code page the system can decode.
char GDecodable;

} // namespace

TCodePageDecoder::TCodePageDecoder(int CodePage) : FCodePage(CodePage), FSingleByte(true), FState(nullptr) {
  // 0 to 3 name the current ANSI, OEM, Macintosh and thread code pages, not a code page of their own.
  CPINFO Info;
  if (CodePage > 3 && ::GetCPInfo(static_cast<UINT>(CodePage), &Info)) {
    FSingleByte = Info.MaxCharSize == 1;
    FState = &GDecodable;
  }
}

TCodePageDecoder::~TCodePageDecoder() = default;

void TCodePageDecoder::Decode(std::string_view Text, std::u16string& Out) const {
  // Without MB_ERR_INVALID_CHARS the system's table decides what a byte that starts no valid character
  // becomes, and decoding goes on after it. Field texts are at most 255 bytes, far below an int's range.
  Out.clear();
  if (FState == nullptr || Text.empty())
    return;
  const auto CodePage = static_cast<UINT>(FCodePage);
  const int Size = static_cast<int>(std::min<std::size_t>(Text.size(), INT_MAX));
  // One UTF-16 unit per byte is room enough for the ANSI code pages; the size is asked for otherwise.
  Out.resize(static_cast<std::size_t>(Size));
  int Units = ::MultiByteToWideChar(CodePage, 0, Text.data(), Size, reinterpret_cast<wchar_t*>(Out.data()), Size);
  if (Units == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    const int Needed = ::MultiByteToWideChar(CodePage, 0, Text.data(), Size, nullptr, 0);
    Out.resize(static_cast<std::size_t>(std::max(Needed, 0)));
    Units = ::MultiByteToWideChar(CodePage, 0, Text.data(), Size, reinterpret_cast<wchar_t*>(Out.data()), Needed);
  }
  Out.resize(static_cast<std::size_t>(std::max(Units, 0)));
}

} // namespace tolvane::sys
