// OtherPosix.cpp - the POSIX layer's variant for POSIX systems without one of their own (posix/Variant.h):
// what POSIX alone gives.
#include "platform/posix/Variant.h"

namespace tolvane::sys {

std::string_view ExecutablePath(char*, std::size_t) {
  // POSIX has no call that names the running program's file; the report then names the program "Tolvane".
  return {};
}

int ReopenHeld(const std::string&, int) {
  // POSIX has no other way to what a path names than opening the path: what open() refuses is refused.
  return -1;
}

} // namespace tolvane::sys
