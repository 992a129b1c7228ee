// System.cpp (POSIX) - the operating-system services of System.h on POSIX systems. What only some of them
// offer is asked of posix/Variant.h, one file per kind of system; every call into the system goes through the
// table of posix/SystemCalls.h.
#include "platform/System.h"

#include "errors/Exceptions.h"
#include "platform/LexicalPath.h"
#include "platform/posix/ErrnoToIOResult.h"
#include "platform/posix/SystemCalls.h"
#include "platform/posix/Variant.h"
#include "platform/posix/WindowsCharacters.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane::sys {

// The table of posix/SystemCalls.h: the C library's functions, set before any code runs.
constinit TSystemCalls SystemCalls;

namespace {

thread_local int GLastError = 0;

// Set by InitProcess when the process started with file descriptor 1 closed.
bool GStdOutClosed = false;

std::int64_t Failed() {
  GLastError = ErrnoToIOResult(errno);
  return -1;
}

} // namespace

// ---- Process ----

void InitProcess() {
  // A write to a pipe whose reader has gone must fail with EPIPE (I/O error 232), and a write beyond the
  // file-size limit with EFBIG (I/O error 223), instead of killing the process without a report.
  SystemCalls.signal(SIGPIPE, SIG_IGN);
  SystemCalls.signal(SIGXFSZ, SIG_IGN);
  // A closed standard descriptor would be handed to the next file we open, and output meant for standard
  // output would then go into (or fail on) the database. Hold each closed one: standard input with the root
  // folder, so that a path that names it (/dev/stdin) names a folder, which gives nothing, as a path that
  // names nothing does; standard output and standard error with /dev/null, opened for reading only. A closed
  // standard output is remembered: its first write reports error 105.
  for (int Fd = 0; Fd <= 2; ++Fd) {
    // F_GETFD fails for a descriptor that is not open, and for nothing else.
    if (SystemCalls.fcntl(Fd, F_GETFD) != -1)
      continue;
    if (Fd == 1)
      GStdOutClosed = true;
    // open takes the lowest free descriptor: this one, those below it being open by now. Where even that fails,
    // the descriptor stays closed, as it came.
    static_cast<void>(Fd == 0 ? SystemCalls.open("/", O_RDONLY | O_DIRECTORY)
                              : SystemCalls.open("/dev/null", O_RDONLY));
  }
  ModuleFileName(); // found now, while memory is there
}

std::vector<std::string> Arguments(int Argc, char** Argv) {
  std::vector<std::string> Result;
  for (int I = 1; I < Argc; ++I)
    if (Argv[I][0] != '\0')
      Result.emplace_back(Argv[I]);
  return Result;
}

std::string_view ModuleFileName() {
  // A file name is at most NAME_MAX bytes.
  static char Name[NAME_MAX + 1];
  static std::size_t NameSize = 0;
  if (NameSize == 0) {
    char Path[PATH_MAX];
    const std::string_view Base = ProgramName(ExecutablePath(Path, sizeof Path)).substr(0, NAME_MAX);
    std::copy(Base.begin(), Base.end(), Name);
    NameSize = Base.size();
  }
  return {Name, NameSize};
}

std::uintptr_t ImageOffset(const void* Address) {
  Dl_info Info;
  if (SystemCalls.dladdr(Address, &Info) == 0 || Info.dli_fbase == nullptr)
    return reinterpret_cast<std::uintptr_t>(Address);
  return reinterpret_cast<std::uintptr_t>(Address) - reinterpret_cast<std::uintptr_t>(Info.dli_fbase);
}

// ---- Files ----

bool IsExistingNonDirectory(const std::string& Path) {
  struct stat Info;
  return SystemCalls.stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

std::string ExpandFileName(const std::string& Path) {
  char Directory[PATH_MAX];
  if (SystemCalls.getcwd(Directory, sizeof Directory) == nullptr)
    return Path;
  return LexicalAbsolutePath(Path, Directory);
}

// The file opened for reading; -1 with errno set when it cannot be.
static int OpenForReading(const std::string& Path) {
  const int Fd = Uninterrupted([&Path] { return SystemCalls.open(Path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (Fd != -1)
    return Fd;
  const int Error = errno;
  const int Held = ReopenHeld(Path, Error); // what the system itself does not open again (posix/Variant.h)
  errno = Error;
  return Held;
}

TFileHandle FileOpenExclusive(const std::string& Path) {
  const int Fd = OpenForReading(Path);
  int Error = errno;
  if (Fd != -1) {
    TFileHandle File(Fd);
    // POSIX files have no share modes: an exclusive lock, refused at once while another process holds a
    // lock on the file, stands for opening without sharing.
    if (Uninterrupted([Fd] { return SystemCalls.flock(Fd, LOCK_EX | LOCK_NB); }) == 0)
      return File;
    Error = errno;
  }
  RaiseFOpenError(ExpandFileName(Path), std::strerror(Error));
}

TFileHandle FileOpenShared(const std::string& Path) {
  // No lock at all: a process that opens the file without sharing (the converter run by indexer) is not
  // refused while this one reads it.
  const int Fd = OpenForReading(Path);
  if (Fd == -1) {
    const int Error = errno;
    RaiseFOpenError(ExpandFileName(Path), std::strerror(Error));
  }
  return TFileHandle(Fd);
}

void FileClose(THandle Handle) { SystemCalls.close(static_cast<int>(Handle)); }

std::int64_t FileSize(THandle Handle) {
  struct stat Info;
  if (SystemCalls.fstat(static_cast<int>(Handle), &Info) != 0)
    return -1;
  if (S_ISREG(Info.st_mode))
    return Info.st_size;
  if (S_ISBLK(Info.st_mode)) { // a disk: its size is where its end lies
    const off_t End = SystemCalls.lseek(static_cast<int>(Handle), 0, SEEK_END);
    SystemCalls.lseek(static_cast<int>(Handle), 0, SEEK_SET);
    return End;
  }
  return -1;
}

std::int64_t FileRead(THandle Handle, void* Buffer, std::int64_t Count) {
  const ssize_t Got = Uninterrupted(
      [&] { return SystemCalls.read(static_cast<int>(Handle), Buffer, static_cast<std::size_t>(Count)); });
  return Got == -1 ? Failed() : Got;
}

std::int64_t FileSeek(THandle Handle, std::int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == TSeekOrigin::Beginning ? SEEK_SET : Origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t Position = SystemCalls.lseek(static_cast<int>(Handle), static_cast<off_t>(Offset), Whence);
  return Position == -1 ? Failed() : Position;
}

int LastError() { return GLastError; }

// ---- Standard output and standard error ----

TOutputKind StdOutputKind() {
  struct stat Info;
  if (GStdOutClosed || SystemCalls.fstat(STDOUT_FILENO, &Info) != 0)
    return TOutputKind::Invalid;
  return SystemCalls.isatty(STDOUT_FILENO) ? TOutputKind::Console : TOutputKind::Stream;
}

// What a write to standard output or standard error that failed with Error means. Apart, and cold, so that the write
// that succeeded, once or twice a record, returns by a path of its own.
[[gnu::cold, gnu::noinline]] static TWriteResult FailedWrite(int Error) {
  // O_NONBLOCK, which a program sharing its output with others may set: the output is full for now.
  if (Error == EAGAIN || (EWOULDBLOCK != EAGAIN && Error == EWOULDBLOCK)) // one value on Linux
    return {0, 0, true};
  return {0, ErrnoToIOResult(Error)};
}

TWriteResult StdOutputWriteOnce(const char* Data, std::size_t Size) {
  const ssize_t Put = Uninterrupted([&] { return SystemCalls.write(STDOUT_FILENO, Data, Size); });
  if (Put >= 0)
    return {static_cast<std::size_t>(Put)};
  return FailedWrite(errno);
}

// The same to standard error. Written out rather than made from one template with standard output's: so made,
// standard output's write, on the hot path, took more instructions and no longer handed its failure on in a tail
// call.
TWriteResult StdErrorWriteOnce(const char* Data, std::size_t Size) {
  const ssize_t Put = Uninterrupted([&] { return SystemCalls.write(STDERR_FILENO, Data, Size); });
  if (Put >= 0)
    return {static_cast<std::size_t>(Put)};
  return FailedWrite(errno);
}

// Until the descriptor Fd, standard output's or standard error's, can take more.
template <int Fd> static void WaitForOutput() {
  pollfd Output = {Fd, POLLOUT, 0};
  Uninterrupted([&Output] { return SystemCalls.poll(&Output, 1, -1); });
}

void WaitForStdOutput() { WaitForOutput<STDOUT_FILENO>(); }

void WaitForStdError() { WaitForOutput<STDERR_FILENO>(); }

// ---- Code pages ----

int AnsiCodePage() {
  // The first non-empty of the locale variables names the locale, as the C library picks LC_CTYPE.
  for (const char* Variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* Value = std::getenv(Variable); Value != nullptr && *Value != '\0')
      return codepages::OfLocale(Value);
  // None set: the C library's default locale.
  return codepages::OfLocale("C");
}

void StdErrorWriteReport(std::string_view Text) { StdErrorWrite(Text.data(), Text.size()); }

// The converter of the C library, from the code page to UTF-16 in this machine's byte order.
struct TCodePageTable::TState {
  iconv_t Converter;
  ~TState() { SystemCalls.iconv_close(Converter); }
};

TCodePageTable::TCodePageTable(int CodePage) : FCodePage(CodePage) {
  if (!codepages::IsAnsi(CodePage))
    return;
  const char* Utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  const iconv_t Converter = SystemCalls.iconv_open(Utf16, std::string(codepages::Find(CodePage)->Converter).c_str());
  if (Converter != reinterpret_cast<iconv_t>(-1)) {
    FState.reset(new TState{Converter});
    return;
  }
  // The C library says EINVAL also when it found the converter but could not load it, for want of memory or
  // of a file descriptor. Those are told apart here, so that "not available" means what it says: a
  // descriptor that cannot be had, or 2 MiB of address space - far more than loading any converter takes -
  // that cannot be had, is the cause.
  int Cause = errno;
  if (Cause == EINVAL) {
    if (const int Probe = SystemCalls.open("/dev/null", O_RDONLY | O_CLOEXEC); Probe != -1)
      SystemCalls.close(Probe);
    else if (errno == EMFILE || errno == ENFILE)
      Cause = errno;
  }
  if (Cause == EINVAL) {
    constexpr std::size_t ProbeSize = 2 << 20;
    if (void* Probe = SystemCalls.mmap(nullptr, ProbeSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Probe != MAP_FAILED)
      SystemCalls.munmap(Probe, ProbeSize);
    else
      Cause = ENOMEM;
  }
  if (Cause == ENOMEM)
    RaiseOutOfMemory();
  if (Cause == EMFILE || Cause == ENFILE)
    RaiseInOutError(ErrnoToIOResult(Cause));
  // Any other cause: the system has no converter for the code page, and the table is not available.
}

TCodePageTable::~TCodePageTable() = default;

int TCodePageTable::SystemCharacter(std::string_view Bytes, bool) const {
  // Exactly these bytes must make one character: all of them taken, nothing left over, one code unit out
  // (with whatever the converter held back until the end, as a letter waiting for a combining mark).
  const iconv_t Converter = FState->Converter;
  SystemCalls.iconv(Converter, nullptr, nullptr, nullptr, nullptr);
  char* In = const_cast<char*>(Bytes.data());
  std::size_t InLeft = Bytes.size();
  char16_t Units[4];
  char* Out = reinterpret_cast<char*>(Units);
  std::size_t OutLeft = sizeof Units;
  const bool Converted = SystemCalls.iconv(Converter, &In, &InLeft, &Out, &OutLeft) != static_cast<std::size_t>(-1) &&
                         InLeft == 0 &&
                         SystemCalls.iconv(Converter, nullptr, nullptr, &Out, &OutLeft) != static_cast<std::size_t>(-1);
  if (Converted && Out - reinterpret_cast<char*>(Units) == sizeof(char16_t))
    return Units[0];
  return GAddWindowsCharacters ? WindowsOnlyCharacter(FCodePage, Bytes) : -1;
}

} // namespace tolvane::sys
