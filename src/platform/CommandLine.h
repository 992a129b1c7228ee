// CommandLine.h - the Windows build's rule for splitting its command line into arguments.
//
// Portable code, outside windows/, so that every build tests it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::sys {

// Split a command line into arguments: white space (bytes 0x01-0x20) separates them; a double quote opens or
// closes a quoted stretch in which white space does not split, and is itself dropped; a backslash is an
// ordinary byte; empty arguments (a lone "") are not counted. The program name is the first element.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine);

} // namespace tolvane::sys
