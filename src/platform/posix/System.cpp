// System.cpp (POSIX) - the operating-system services of System.h on POSIX systems. What only some of them
// offer is asked of posix/Variant.h, one file per kind of system.
#include "platform/System.h"

#include "errors/Exceptions.h"
#include "platform/LexicalPath.h"
#include "platform/posix/SystemHooks.h"
#include "platform/posix/Variant.h"
#include "platform/posix/WindowsCharacters.h"

#include <dlfcn.h>    // dladdr: the image base for report addresses
#include <fcntl.h>    // open, fcntl
#include <iconv.h>    // code-page decoding
#include <poll.h>     // poll: waiting for an output that does not block
#include <signal.h>   // SIGPIPE, SIGXFSZ
#include <sys/file.h> // flock: the no-sharing open
#include <sys/mman.h> // mmap: the address space a converter needs
#include <sys/stat.h> // stat, fstat
#include <unistd.h>   // read, write, lseek, isatty, getcwd

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane::sys {

namespace hooks {

ssize_t (*RawRead)(int, void*, std::size_t) = ::read;
ssize_t (*RawWrite)(int, const void*, std::size_t) = ::write;
int (*RawPoll)(pollfd*, nfds_t, int) = ::poll;
iconv_t (*IconvOpen)(const char*, const char*) = ::iconv_open;
int (*WindowsOnly)(int, std::string_view) = WindowsOnlyCharacter;

int ErrnoToIOResult(int Errno) {
  switch (Errno) {
  case ENOENT: return 2;
  case EMFILE:
  case ENFILE: return 4;
  case EACCES:
  case EPERM: return 5;
  case EBADF: return 6;
  case ENOSPC: return 112;
  case EFBIG: return 223;
  case EPIPE: return 232;
  case EIO: return 1117;
  case EDQUOT: return 1295;
  default: return Errno;
  }
}

} // namespace hooks

namespace {

thread_local int GLastError = 0;

// Set by InitProcess when the process started with file descriptor 1 closed.
bool GStdOutClosed = false;

std::int64_t Failed() {
  GLastError = hooks::ErrnoToIOResult(errno);
  return -1;
}

// Call, repeated while a signal interrupts it: the result of the first call that is not so interrupted.
template <typename TCall> auto Uninterrupted(TCall Call) {
  for (;;) {
    const auto Result = Call();
    if (Result != -1 || errno != EINTR)
      return Result;
  }
}

} // namespace

// ---- Process ----

void InitProcess() {
  // A write to a pipe whose reader has gone must fail with EPIPE (I/O error 232), and a write beyond the
  // file-size limit with EFBIG (I/O error 223), instead of killing the process without a report.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // A closed standard descriptor would be handed to the next file we open, and output meant for standard
  // output would then go into (or fail on) the database. Hold each closed one: standard input with the root
  // folder, so that a path that names it (/dev/stdin) names a folder, which gives nothing, as a path that
  // names nothing does; standard output and standard error with /dev/null, opened for reading only. A closed
  // standard output is remembered: its first write reports error 105.
  for (int Fd = 0; Fd <= 2; ++Fd) {
    if (::fcntl(Fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    if (Fd == 1)
      GStdOutClosed = true;
    const int Placeholder = Fd == 0 ? ::open("/", O_RDONLY | O_DIRECTORY) : ::open("/dev/null", O_RDONLY);
    if (Placeholder != -1 && Placeholder != Fd) {
      ::dup2(Placeholder, Fd);
      ::close(Placeholder);
    }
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
    const std::string_view Found = ExecutablePath(Path, sizeof Path);
    const std::string_view Base = Found.empty() ? "Tolvane" : Found.substr(Found.rfind('/') + 1).substr(0, NAME_MAX);
    std::copy(Base.begin(), Base.end(), Name);
    NameSize = Base.size();
  }
  return {Name, NameSize};
}

std::uintptr_t ImageOffset(const void* Address) {
  Dl_info Info;
  if (::dladdr(Address, &Info) == 0 || Info.dli_fbase == nullptr)
    return reinterpret_cast<std::uintptr_t>(Address);
  return reinterpret_cast<std::uintptr_t>(Address) - reinterpret_cast<std::uintptr_t>(Info.dli_fbase);
}

// ---- Files ----

bool IsExistingNonDirectory(const std::string& Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

std::string ExpandFileName(const std::string& Path) {
  char Directory[PATH_MAX];
  if (::getcwd(Directory, sizeof Directory) == nullptr)
    return Path;
  return LexicalAbsolutePath(Path, Directory);
}

namespace {

// A new descriptor of the socket that Path names when the process holds it among its first 1024 descriptors
// (/dev/stdin, /dev/fd/N, /proc/self/fd/N handed over as a socket), which Linux does not open again through
// such a path; -1 when Path names none of them.
int InheritedSocket(const std::string& Path) {
  struct stat Named, Own;
  if (::stat(Path.c_str(), &Named) != 0 || !S_ISSOCK(Named.st_mode))
    return -1;
  for (int Fd = 0; Fd < 1024; ++Fd)
    if (::fstat(Fd, &Own) == 0 && Own.st_dev == Named.st_dev && Own.st_ino == Named.st_ino)
      return ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  return -1;
}

} // namespace

TFileHandle FileOpenExclusive(const std::string& Path) {
  int Fd = Uninterrupted([&Path] { return ::open(Path.c_str(), O_RDONLY | O_CLOEXEC); });
  int Error = errno;
  if (Fd == -1 && Error == ENXIO)
    Fd = InheritedSocket(Path);
  if (Fd != -1) {
    TFileHandle File(Fd);
    // POSIX files have no share modes: an exclusive lock, refused at once while another process holds a
    // lock on the file, stands for opening without sharing.
    if (Uninterrupted([Fd] { return ::flock(Fd, LOCK_EX | LOCK_NB); }) == 0)
      return File;
    Error = errno;
  }
  RaiseFOpenError(ExpandFileName(Path), std::strerror(Error));
}

void FileClose(THandle Handle) { ::close(static_cast<int>(Handle)); }

std::int64_t FileSize(THandle Handle) {
  struct stat Info;
  if (::fstat(static_cast<int>(Handle), &Info) != 0)
    return -1;
  if (S_ISREG(Info.st_mode))
    return Info.st_size;
  if (S_ISBLK(Info.st_mode)) { // a disk: its size is where its end lies
    const off_t End = ::lseek(static_cast<int>(Handle), 0, SEEK_END);
    ::lseek(static_cast<int>(Handle), 0, SEEK_SET);
    return End;
  }
  return -1;
}

std::int64_t FileRead(THandle Handle, void* Buffer, std::int64_t Count) {
  const ssize_t Got =
      Uninterrupted([&] { return hooks::RawRead(static_cast<int>(Handle), Buffer, static_cast<std::size_t>(Count)); });
  return Got == -1 ? Failed() : Got;
}

std::int64_t FileSeek(THandle Handle, std::int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == TSeekOrigin::Beginning ? SEEK_SET : Origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t Position = ::lseek(static_cast<int>(Handle), static_cast<off_t>(Offset), Whence);
  return Position == -1 ? Failed() : Position;
}

int LastError() { return GLastError; }

// ---- Standard output and standard error ----

TOutputKind StdOutputKind() {
  struct stat Info;
  if (GStdOutClosed || ::fstat(STDOUT_FILENO, &Info) != 0)
    return TOutputKind::Invalid;
  return ::isatty(STDOUT_FILENO) ? TOutputKind::Console : TOutputKind::Stream;
}

TWriteResult StdOutputWriteOnce(const char* Data, std::size_t Size) {
  const ssize_t Put = Uninterrupted([&] { return hooks::RawWrite(STDOUT_FILENO, Data, Size); });
  if (Put >= 0)
    return {static_cast<std::size_t>(Put)};
  // O_NONBLOCK, which a program sharing its output with others may set: the output is full for now.
  if (errno == EAGAIN || errno == EWOULDBLOCK)
    return {0, 0, true};
  return {0, hooks::ErrnoToIOResult(errno)};
}

void WaitForStdOutput() {
  pollfd Output = {STDOUT_FILENO, POLLOUT, 0};
  Uninterrupted([&Output] { return hooks::RawPoll(&Output, 1, -1); });
}

void StdErrorWrite(const char* Data, std::size_t Size) {
  Uninterrupted([&] { return hooks::RawWrite(STDERR_FILENO, Data, Size); });
}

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
  ~TState() { ::iconv_close(Converter); }
};

TCodePageTable::TCodePageTable(int CodePage) : FCodePage(CodePage) {
  if (!codepages::IsAnsi(CodePage))
    return;
  const char* Utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  const iconv_t Converter = hooks::IconvOpen(Utf16, std::string(codepages::Find(CodePage)->Converter).c_str());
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
    if (const int Probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC); Probe != -1)
      ::close(Probe);
    else if (errno == EMFILE || errno == ENFILE)
      Cause = errno;
  }
  if (Cause == EINVAL) {
    constexpr std::size_t ProbeSize = 2 << 20;
    if (void* Probe = ::mmap(nullptr, ProbeSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); Probe != MAP_FAILED)
      ::munmap(Probe, ProbeSize);
    else
      Cause = ENOMEM;
  }
  if (Cause == ENOMEM)
    RaiseOutOfMemory();
  if (Cause == EMFILE || Cause == ENFILE)
    RaiseInOutError(hooks::ErrnoToIOResult(Cause));
  // Any other cause: the system has no converter for the code page, and the table is not available.
}

TCodePageTable::~TCodePageTable() = default;

int TCodePageTable::SystemCharacter(std::string_view Bytes, bool) const {
  // Exactly these bytes must make one character: all of them taken, nothing left over, one code unit out
  // (with whatever the converter held back until the end, as a letter waiting for a combining mark).
  const iconv_t Converter = FState->Converter;
  ::iconv(Converter, nullptr, nullptr, nullptr, nullptr);
  char* In = const_cast<char*>(Bytes.data());
  std::size_t InLeft = Bytes.size();
  char16_t Units[4];
  char* Out = reinterpret_cast<char*>(Units);
  std::size_t OutLeft = sizeof Units;
  const bool Converted = ::iconv(Converter, &In, &InLeft, &Out, &OutLeft) != static_cast<std::size_t>(-1) &&
                         InLeft == 0 &&
                         ::iconv(Converter, nullptr, nullptr, &Out, &OutLeft) != static_cast<std::size_t>(-1);
  if (Converted && Out - reinterpret_cast<char*>(Units) == sizeof(char16_t))
    return Units[0];
  return hooks::WindowsOnly(FCodePage, Bytes);
}

} // namespace tolvane::sys
