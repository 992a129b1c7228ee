// FaultShim.cpp - a preloaded library that makes the system calls of a process misbehave on request.
//
// Loaded with LD_PRELOAD into the converter by the fault-injection tests; each fault is asked for by an
// environment variable:
//   TOLVANE_FAULT_READ_FAIL_AFTER=N  reads of files (descriptors above 2) deliver N bytes in all, then fail
//                                    with EIO
//   TOLVANE_FAULT_WRITE_MAX=K        a write to standard output takes at most K bytes
//   TOLVANE_FAULT_WRITE_EINTR=1      every other write to standard output is interrupted (EINTR) first
//   TOLVANE_FAULT_ICONV_ERRNO=E      opening a code-page converter fails with errno E (iconv_open): EINVAL (22)
//                                    where the C library has no converter, ENOMEM (12) or EMFILE (24)
#include <dlfcn.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

template <typename TFunction> TFunction Next(const char* Name) {
  return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, Name));
}

long Setting(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr ? std::atol(Value) : -1;
}

long GReadLeft = -2; // bytes reads may still deliver; -1: no limit; -2: not read yet
bool GInterruptNext = true;

} // namespace

extern "C" ssize_t read(int Fd, void* Buffer, size_t Count) {
  static const auto RealRead = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (GReadLeft == -2)
    GReadLeft = Setting("TOLVANE_FAULT_READ_FAIL_AFTER");
  if (Fd <= 2 || GReadLeft < 0)
    return RealRead(Fd, Buffer, Count);
  if (GReadLeft == 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t Got = RealRead(Fd, Buffer, Count < static_cast<size_t>(GReadLeft) ? Count : GReadLeft);
  if (Got > 0)
    GReadLeft -= Got;
  return Got;
}

extern "C" ssize_t write(int Fd, const void* Buffer, size_t Count) {
  static const auto RealWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  static const long Max = Setting("TOLVANE_FAULT_WRITE_MAX");
  static const bool Interrupt = Setting("TOLVANE_FAULT_WRITE_EINTR") == 1;
  if (Fd != STDOUT_FILENO)
    return RealWrite(Fd, Buffer, Count);
  if (Interrupt && (GInterruptNext = !GInterruptNext) == false) {
    errno = EINTR;
    return -1;
  }
  return RealWrite(Fd, Buffer, Max > 0 && Count > static_cast<size_t>(Max) ? static_cast<size_t>(Max) : Count);
}

extern "C" iconv_t iconv_open(const char* ToCode, const char* FromCode) {
  static const auto RealOpen = Next<iconv_t (*)(const char*, const char*)>("iconv_open");
  if (const long Error = Setting("TOLVANE_FAULT_ICONV_ERRNO"); Error > 0) {
    errno = static_cast<int>(Error);
    return reinterpret_cast<iconv_t>(-1);
  }
  return RealOpen(ToCode, FromCode);
}
