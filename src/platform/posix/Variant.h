// Variant.h - what the POSIX layer needs that POSIX itself does not give, asked of the kind of system it runs
// on: posix/Linux.cpp on Linux, posix/OtherPosix.cpp (what any POSIX system can do) elsewhere. A port to
// another system starts here.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvane::sys {

// The path of the program's own file, written into Buffer (Size bytes); empty where the system cannot tell it.
std::string_view ExecutablePath(char* Buffer, std::size_t Size);

} // namespace tolvane::sys
