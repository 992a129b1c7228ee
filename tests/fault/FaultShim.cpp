// FaultShim.cpp - a preloaded library that makes the writes of a process to standard output or standard error,
// or its first allocations, misbehave on request.
//
// Loaded with LD_PRELOAD into the converter by test_faults.py, for what only a whole process shows: the bytes
// that reach a real pipe when the system takes a few of them per write or interrupts writes, and a process that
// cannot have even the memory it holds back for the report of running out of it. (A fault in a system call's
// result alone is injected through the POSIX layer's table of calls, in the unit tests.) Each fault is asked
// for by an environment variable:
//   TOLVANE_FAULT_WRITE_FD=N         the writes below are those to descriptor N: 1, standard output, by default,
//                                    or 2, standard error
//   TOLVANE_FAULT_WRITE_MAX=K        a write takes at most K bytes
//   TOLVANE_FAULT_WRITE_EINTR=1      every other write is interrupted (EINTR) first
//   TOLVANE_FAULT_MALLOC_FAIL=N      every allocation of exactly N bytes by malloc fails (ENOMEM); glibc's own
//                                    malloc serves the others (not under AddressSanitizer)
#include <dlfcn.h>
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

bool GInterruptNext = true;

} // namespace

extern "C" ssize_t write(int Fd, const void* Buffer, size_t Count) {
  static const auto RealWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  static const long Max = Setting("TOLVANE_FAULT_WRITE_MAX");
  static const bool Interrupt = Setting("TOLVANE_FAULT_WRITE_EINTR") == 1;
  static const long Faulty = Setting("TOLVANE_FAULT_WRITE_FD") >= 0 ? Setting("TOLVANE_FAULT_WRITE_FD") : STDOUT_FILENO;
  if (Fd != Faulty)
    return RealWrite(Fd, Buffer, Count);
  if (Interrupt && (GInterruptNext = !GInterruptNext) == false) {
    errno = EINTR;
    return -1;
  }
  return RealWrite(Fd, Buffer, Max > 0 && Count > static_cast<size_t>(Max) ? static_cast<size_t>(Max) : Count);
}

// Not in a build with AddressSanitizer, whose allocator stands in for malloc: memory from glibc's would reach
// its free.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(size_t Size); // glibc's malloc, which the one below hands the others to

extern "C" void* malloc(size_t Size) {
  static const long FailSize = Setting("TOLVANE_FAULT_MALLOC_FAIL");
  if (FailSize > 0 && Size == static_cast<size_t>(FailSize)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(Size);
}
#endif
