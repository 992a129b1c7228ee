// ErrnoToIOResult.h - the I/O result code (Windows numbering, as System.h gives every code) of an errno value.
#pragma once

namespace tolvane::sys {

// The I/O result code of Errno: Windows' code of the same failure (2 file not found, 4 too many open files,
// 5 access denied, 112 disk full, 232 pipe closed, ...), or Errno itself where Windows has none.
int ErrnoToIOResult(int Errno);

} // namespace tolvane::sys
