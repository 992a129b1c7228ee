// SystemCalls.h - the one table through which the POSIX layer calls the system, so that tests can make any
// call fail.
//
// Every call of posix/*.cpp into the system, and into the C library where it can fail for reasons of the
// system (a converter's loading, the image of the program), goes through SystemCalls: one member per call,
// named as the call, of its type, holding the C library's function. Tests point members at fakes, by name, to
// inject EINTR, short transfers, EAGAIN, EPIPE, ENOSPC or EIO, a file that cannot be opened, locked, sized or
// sought, or a converter that cannot be loaded, without root or special devices, and put the table back
// afterwards. The program itself never changes it. A call through the table is one call through a function
// pointer: the reads and writes of the records cost nothing more for it.
#pragma once

#include <dlfcn.h>      // dladdr: the image base for report addresses
#include <fcntl.h>      // open, fcntl
#include <iconv.h>      // code-page converters
#include <netdb.h>      // getaddrinfo: the search server's address
#include <poll.h>       // poll: waiting for an output that does not block
#include <signal.h>     // signal: SIGPIPE, SIGXFSZ; kill: searchd's SIGHUP
#include <spawn.h>      // posix_spawnp: indexer and indextool
#include <stdlib.h>     // posix_openpt, grantpt, unlockpt, ptsname: the pseudo-terminal indexer writes to
#include <sys/file.h>   // flock: the no-sharing open
#include <sys/ioctl.h>  // ioctl: the size of standard error's terminal
#include <sys/mman.h>   // mmap: the address space a converter needs
#include <sys/socket.h> // socket, bind, listen: the search server's socket
#include <sys/stat.h>   // stat, fstat
#include <sys/wait.h>   // waitpid: a child's status
#include <unistd.h>     // read, write, lseek, close, isatty, getcwd, readlink, pipe

#include <cerrno>
#include <cstddef>
#include <type_traits>

// The calls, each once, as TOLVANE_SYSTEM_CALL(Name, Type): the C library's function ::Name, of function type
// Type (restrict and noexcept, which do not change how it is called, left out).
#define TOLVANE_SYSTEM_CALLS(TOLVANE_SYSTEM_CALL)                                                                      \
  /* Files and descriptors */                                                                                          \
  TOLVANE_SYSTEM_CALL(open, int(const char* Path, int Flags, ...))                                                     \
  TOLVANE_SYSTEM_CALL(close, int(int Fd))                                                                              \
  TOLVANE_SYSTEM_CALL(read, ssize_t(int Fd, void* Buffer, std::size_t Count))                                          \
  TOLVANE_SYSTEM_CALL(write, ssize_t(int Fd, const void* Buffer, std::size_t Count))                                   \
  TOLVANE_SYSTEM_CALL(lseek, off_t(int Fd, off_t Offset, int Whence))                                                  \
  TOLVANE_SYSTEM_CALL(stat, int(const char* Path, struct stat* Info))                                                  \
  TOLVANE_SYSTEM_CALL(fstat, int(int Fd, struct stat* Info))                                                           \
  TOLVANE_SYSTEM_CALL(flock, int(int Fd, int Operation))                                                               \
  TOLVANE_SYSTEM_CALL(fcntl, int(int Fd, int Command, ...))                                                            \
  TOLVANE_SYSTEM_CALL(isatty, int(int Fd))                                                                             \
  TOLVANE_SYSTEM_CALL(poll, int(pollfd Fds[], nfds_t Count, int Timeout))                                              \
  TOLVANE_SYSTEM_CALL(getcwd, char*(char* Buffer, std::size_t Size))                                                   \
  TOLVANE_SYSTEM_CALL(readlink, ssize_t(const char* Path, char* Buffer, std::size_t Size))                             \
  /* Process */                                                                                                        \
  TOLVANE_SYSTEM_CALL(signal, TSignalHandler(int Signal, TSignalHandler Handler))                                      \
  TOLVANE_SYSTEM_CALL(dladdr, int(const void* Address, Dl_info* Info))                                                 \
  TOLVANE_SYSTEM_CALL(mmap, void*(void* Address, std::size_t Size, int Protection, int Flags, int Fd, off_t Offset))   \
  TOLVANE_SYSTEM_CALL(munmap, int(void* Address, std::size_t Size))                                                    \
  /* Code-page converters */                                                                                           \
  TOLVANE_SYSTEM_CALL(iconv_open, iconv_t(const char* ToCode, const char* FromCode))                                   \
  TOLVANE_SYSTEM_CALL(                                                                                                 \
      iconv, std::size_t(iconv_t Converter, char** In, std::size_t* InLeft, char** Out, std::size_t* OutLeft))         \
  TOLVANE_SYSTEM_CALL(iconv_close, int(iconv_t Converter))                                                             \
  /* The search server's socket and signals */                                                                         \
  TOLVANE_SYSTEM_CALL(getaddrinfo,                                                                                     \
                      int(const char* Node, const char* Service, const addrinfo* Hints, addrinfo** Result))            \
  TOLVANE_SYSTEM_CALL(socket, int(int Domain, int Type, int Protocol))                                                 \
  TOLVANE_SYSTEM_CALL(setsockopt, int(int Fd, int Level, int Name, const void* Value, socklen_t Length))               \
  TOLVANE_SYSTEM_CALL(bind, int(int Fd, const sockaddr* Address, socklen_t Length))                                    \
  TOLVANE_SYSTEM_CALL(listen, int(int Fd, int Backlog))                                                                \
  TOLVANE_SYSTEM_CALL(pthread_sigmask, int(int How, const sigset_t* Set, sigset_t* Old))                               \
  TOLVANE_SYSTEM_CALL(sigwait, int(const sigset_t* Set, int* Signal))                                                  \
  TOLVANE_SYSTEM_CALL(sigtimedwait, int(const sigset_t* Set, siginfo_t* Info, const timespec* Timeout))                \
  /* The children of tolvane-search index, their output and searchd's signal */                                        \
  TOLVANE_SYSTEM_CALL(posix_spawnp,                                                                                    \
                      int(pid_t * Pid, const char* File, const posix_spawn_file_actions_t* Actions,                    \
                          const posix_spawnattr_t* Attributes, char* const Arguments[], char* const Environment[]))    \
  TOLVANE_SYSTEM_CALL(waitpid, pid_t(pid_t Pid, int* Status, int Options))                                             \
  TOLVANE_SYSTEM_CALL(kill, int(pid_t Pid, int Signal))                                                                \
  TOLVANE_SYSTEM_CALL(pipe, int(int Fds[2]))                                                                           \
  TOLVANE_SYSTEM_CALL(posix_openpt, int(int Flags))                                                                    \
  TOLVANE_SYSTEM_CALL(grantpt, int(int Fd))                                                                            \
  TOLVANE_SYSTEM_CALL(unlockpt, int(int Fd))                                                                           \
  TOLVANE_SYSTEM_CALL(ptsname, char*(int Fd))                                                                          \
  TOLVANE_SYSTEM_CALL(ioctl, int(int Fd, unsigned long Request, ...))

namespace tolvane::sys {

using TSignalHandler = void (*)(int);

// The table: SystemCalls.read(...) where the layer would call ::read(...). Its members start as the C
// library's functions, before any code runs.
struct TSystemCalls {
#define TOLVANE_SYSTEM_CALL(Name, Type) std::add_pointer_t<Type> Name = ::Name;
  TOLVANE_SYSTEM_CALLS(TOLVANE_SYSTEM_CALL)
#undef TOLVANE_SYSTEM_CALL
};

extern constinit TSystemCalls SystemCalls;

// Call, repeated while a signal interrupts it: the result of the first call that is not so interrupted. Every
// retry on EINTR of the layer goes through it.
template <typename TCall> auto Uninterrupted(TCall Call) {
  for (;;) {
    const auto Result = Call();
    if (Result != -1 || errno != EINTR)
      return Result;
  }
}

} // namespace tolvane::sys
