// System.h - the operating-system services the program stands on.
//
// Declarations only: posix/System.cpp and windows/System.cpp implement them, one file per system. Everything
// above this layer is the same code on every system. I/O result codes use the Windows numbering everywhere
// (2 file not found, 5 access denied, 112 disk full, 232 pipe closed, ...), so reports read the same. Texts
// crossing this layer (arguments, paths, system messages) are the system's own bytes on POSIX systems and
// WTF-8 on Windows: UTF-8 in which a file name's surrogate without its partner keeps its own three bytes.
#pragma once

#include "codepages/CodePages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::sys {

// ---- Process ----

// Set the process up before anything else runs: a write to a closed pipe or beyond the file-size limit
// reported as an error instead of a signal, and the standard handles checked while none of our own is open.
void InitProcess();

// The command-line arguments after the program name, empty ones dropped.
std::vector<std::string> Arguments(int Argc, char** Argv);

// The program's own file name without its directory. Found once, by InitProcess, so that a report needs no
// memory for it.
std::string_view ModuleFileName();

// Address relative to the start of the program's image (its load base).
std::uintptr_t ImageOffset(const void* Address);

// ---- Files ----

using THandle = std::intptr_t;

enum class TSeekOrigin { Beginning, Current, End };

// True when the path names something the system can describe and it is not a directory.
bool IsExistingNonDirectory(const std::string& Path);

// The path made absolute against the current directory.
std::string ExpandFileName(const std::string& Path);

void FileClose(THandle Handle);

// An open file, closed when its owner is freed: moved from owner to owner, never copied, so that no way out of
// a function can leave it open.
class TFileHandle {
public:
  explicit TFileHandle(THandle Handle) : FHandle(Handle) {}
  TFileHandle(TFileHandle&& Other) noexcept : FHandle(Other.FHandle) { Other.FHandle = Closed; }
  TFileHandle& operator=(TFileHandle&&) = delete;
  TFileHandle(const TFileHandle&) = delete;
  ~TFileHandle() {
    if (FHandle != Closed)
      FileClose(FHandle);
  }
  THandle Get() const { return FHandle; }

private:
  static constexpr THandle Closed = -1;
  THandle FHandle;
};

// Open for reading with no sharing: fails while another process holds the file. Raises EFOpenError.
TFileHandle FileOpenExclusive(const std::string& Path);
// Open for reading, sharing the file with every other process: it does not keep others from opening,
// writing or holding it, nor fail while they do. Raises EFOpenError.
TFileHandle FileOpenShared(const std::string& Path);

// The size of an open file, or -1 when the system cannot tell it (a pipe, a FIFO, a socket, a character
// device): such a file is read to its end.
std::int64_t FileSize(THandle Handle);

// These return -1 on failure and leave the I/O result code in LastError.
std::int64_t FileRead(THandle Handle, void* Buffer, std::int64_t Count);
std::int64_t FileSeek(THandle Handle, std::int64_t Offset, TSeekOrigin Origin);

// I/O result code of the last failed file operation of this thread.
int LastError();

// ---- Standard output and standard error ----

enum class TOutputKind {
  Console, // a character device: lines leave one by one
  Stream,  // a file or pipe: output leaves in whole blocks
  Invalid, // no usable standard output
};

TOutputKind StdOutputKind();

// What one write did.
struct TWriteResult {
  std::size_t Put = 0; // the bytes it took
  int Error = 0;       // the I/O result code of a failed write; 0 when it did not fail
  bool Full = false;   // it took nothing because the output does not block and is full
};

// One write to standard output (retried when a signal interrupts it).
TWriteResult StdOutputWriteOnce(const char* Data, std::size_t Size);

// Wait until standard output, which does not block, can take more.
void WaitForStdOutput();

// Write all bytes to standard output, completing short writes and waiting while an output that does not
// block is full (WriteAll.h). Returns 0 or the I/O result code.
int StdOutputWrite(const char* Data, std::size_t Size);

// One write to standard error (retried when a signal interrupts it), and the wait until standard error, which
// does not block, can take more: as those of standard output.
TWriteResult StdErrorWriteOnce(const char* Data, std::size_t Size);
void WaitForStdError();

// Write all bytes to standard error as StdOutputWrite does to standard output, so that a report reaches it
// whole through short, interrupted and full writes; a failure ends the write and is ignored.
void StdErrorWrite(const char* Data, std::size_t Size);

// StdErrorWrite of a report's text (at most 1023 bytes), as the console shows it: converted to the OEM code
// page on Windows, where the program's texts are UTF-8 and a console shows the OEM code page; unchanged
// elsewhere. Takes no memory from the heap.
void StdErrorWriteReport(std::string_view Text);

// ---- Code pages ----

// The system's ANSI code page, read once at start (e.g. 1252, 1251, 932).
int AnsiCodePage();

// The system's table of one ANSI code page of the code pages' table, asked one character at a time. The
// decoding rule built on it (codepages/AnsiToUtf8.h) is the same on every system; this is where the systems'
// tables come in.
class TCodePageTable final : public codepages::TCharacterTable {
public:
  explicit TCodePageTable(int CodePage);
  ~TCodePageTable() override;
  TCodePageTable(const TCodePageTable&) = delete;
  TCodePageTable& operator=(const TCodePageTable&) = delete;

  // False also for a code page that is none of the ANSI code pages of the table.
  bool Available() const override { return FState != nullptr; }

  int Character(std::string_view Bytes) const override {
    const bool Lead = !Bytes.empty() && codepages::IsLeadByte(FCodePage, static_cast<unsigned char>(Bytes[0]));
    if (FState == nullptr || Bytes.size() != (Lead ? 2u : 1u))
      return -1;
    return SystemCharacter(Bytes, Lead);
  }

private:
  // Character, for bytes of the right length, by the system's converter.
  int SystemCharacter(std::string_view Bytes, bool Lead) const;

  struct TState; // the system's converter, per system
  int FCodePage;
  std::unique_ptr<TState> FState;
};

} // namespace tolvane::sys
