// System.h - the operating-system services the program stands on.
//
// Declarations only: posix/System.cpp and windows/System.cpp implement them, one file per system. Everything
// above this layer is the same code on every system. I/O result codes use the Windows numbering everywhere
// (2 file not found, 5 access denied, 112 disk full, 232 pipe closed, ...), so reports read the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::sys {

// ---- Process ----

// Set the process up before anything else runs: standard output in binary mode, a write to a closed pipe
// reported as an error instead of a signal, and the standard handles checked while none of our own is open.
void InitProcess();

// The command-line arguments after the program name, empty ones dropped.
std::vector<std::string> Arguments(int Argc, char** Argv);

// The program's own file name without its directory.
std::string ModuleFileName();

// Address relative to the start of the program's image (its load base).
std::uintptr_t ImageOffset(const void* Address);

// ---- Files ----

using THandle = std::intptr_t;
inline constexpr THandle InvalidHandle = -1;

enum class TSeekOrigin { Beginning, Current, End };

// True when the path names something the system can describe and it is not a directory.
bool IsExistingNonDirectory(const std::string& Path);

// The path made absolute against the current directory.
std::string ExpandFileName(const std::string& Path);

// Open for reading with no sharing: fails while another process holds the file. Raises EFOpenError.
THandle FileOpenExclusive(const std::string& Path);
void FileClose(THandle Handle);

// These return -1 on failure and leave the I/O result code in LastError.
std::int64_t FileRead(THandle Handle, void* Buffer, std::int64_t Count);
std::int64_t FileWrite(THandle Handle, const void* Buffer, std::int64_t Count);
std::int64_t FileSeek(THandle Handle, std::int64_t Offset, TSeekOrigin Origin);
bool FileTruncate(THandle Handle, std::int64_t Size);

// I/O result code of the last failed file operation of this thread.
int LastError();

// ---- Standard output and standard error ----

enum class TOutputKind {
  Console, // a character device: lines leave one by one
  Stream,  // a file or pipe: output leaves in whole blocks
  Invalid, // no usable standard output
};

TOutputKind StdOutputKind();

// Write all bytes to standard output, completing short writes. Returns 0 or the I/O result code.
int StdOutputWrite(const char* Data, std::size_t Size);

// One write to standard error; failures are ignored.
void StdErrorWrite(const char* Data, std::size_t Size);

// ---- Code pages ----

// The system's ANSI code page, read once at start (e.g. 1252, 1251, 932).
int AnsiCodePage();

// Convert text of the ANSI code page to the OEM code page (identity where the system has none).
std::string AnsiToOem(std::string Text);

// Decodes text of one code page into UTF-16 code units.
class TCodePageDecoder {
public:
  explicit TCodePageDecoder(int CodePage);
  ~TCodePageDecoder();
  TCodePageDecoder(const TCodePageDecoder&) = delete;
  TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;

  // True for a code page of one byte per character.
  bool IsSingleByte() const { return FSingleByte; }

  // Decode all bytes (zero bytes included) into Out, replacing its content. A byte that starts no valid
  // character decodes, on a single-byte code page, to the code point of its own value and otherwise to
  // U+FFFD; decoding goes on after it. On Windows the system's table decides instead (see
  // windows/System.cpp). A code page the system cannot decode at all gives an empty result.
  void Decode(std::string_view Text, std::u16string& Out) const;

private:
  [[maybe_unused]] int FCodePage; // Windows decodes by the number; iconv needs it only to open
  bool FSingleByte;
  void* FState; // the system's converter, or null when the code page is not available
};

} // namespace tolvane::sys
