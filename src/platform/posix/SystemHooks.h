// SystemHooks.h - the system calls under the POSIX file and output functions, replaceable by tests.
//
// Tests point these at fakes to inject EINTR, short transfers, EAGAIN, EPIPE, ENOSPC or EIO, or a code page
// the C library cannot convert, without root or special devices, and restore the originals afterwards; the
// program that lists the C library's own table of a code page (tests/tables/) turns the Windows characters
// off. The program itself never changes them.
#pragma once

#include <iconv.h>
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace tolvane::sys::hooks {

extern ssize_t (*RawRead)(int Fd, void* Buffer, std::size_t Count);
extern ssize_t (*RawWrite)(int Fd, const void* Buffer, std::size_t Count);
extern int (*RawPoll)(pollfd* Fds, nfds_t Count, int Timeout);
extern iconv_t (*IconvOpen)(const char* ToCode, const char* FromCode);
// What a code page's table gives the bytes the C library's converter has no character for:
// WindowsOnlyCharacter (WindowsCharacters.h).
extern int (*WindowsOnly)(int CodePage, std::string_view Bytes);

// The I/O result code (Windows numbering) of an errno value.
int ErrnoToIOResult(int Errno);

} // namespace tolvane::sys::hooks
