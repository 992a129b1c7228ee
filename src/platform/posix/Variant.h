// Variant.h - what the POSIX layer needs that POSIX itself does not give, asked of the kind of system it runs
// on: posix/Linux.cpp on Linux, posix/OtherPosix.cpp (what any POSIX system can do) elsewhere. A port to
// another system starts here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::sys {

// The path of the program's own file, written into Buffer (Size bytes); empty where the system cannot tell it.
std::string_view ExecutablePath(char* Buffer, std::size_t Size);

// After open() refused Path with OpenError: a new descriptor (closed on exec) of what Path names, where the
// process holds it already and the system does not open it again through a path that names it; -1 otherwise,
// errno then of no meaning. On Linux: a socket handed over as /dev/stdin, /dev/fd/N or /proc/self/fd/N.
int ReopenHeld(const std::string& Path, int OpenError);

} // namespace tolvane::sys
