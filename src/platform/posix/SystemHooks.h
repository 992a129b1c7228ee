// SystemHooks.h - the system calls under the POSIX file and output functions, replaceable by tests.
//
// Tests point these at fakes to inject EINTR, short transfers, EPIPE, ENOSPC or EIO without root or special
// devices, and restore the originals afterwards. The program itself never changes them.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tolvane::sys::hooks {

extern ssize_t (*RawRead)(int Fd, void* Buffer, std::size_t Count);
extern ssize_t (*RawWrite)(int Fd, const void* Buffer, std::size_t Count);

// The I/O result code (Windows numbering) of an errno value.
int ErrnoToIOResult(int Errno);

} // namespace tolvane::sys::hooks
