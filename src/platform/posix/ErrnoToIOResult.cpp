// ErrnoToIOResult.cpp - the I/O result code (Windows numbering) of an errno value.
#include "platform/posix/ErrnoToIOResult.h"

#include <cerrno>

namespace tolvane::sys {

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

} // namespace tolvane::sys
