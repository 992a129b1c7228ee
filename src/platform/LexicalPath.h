// LexicalPath.h - the POSIX build's absolute path of a name, and the program's name in its path, made without
// asking the file system.
//
// Portable code, outside posix/, so that every build tests it.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::sys {

// Path made absolute against Directory (itself absolute) lexically: "." and ".." resolved, repeated
// separators collapsed, links not followed. For '/'-separated paths.
std::string LexicalAbsolutePath(std::string_view Path, std::string_view Directory);

// The name a report gives the program: the last part of the path of its file, or "Tolvane" where the system
// cannot tell that path (empty).
std::string_view ProgramName(std::string_view ExecutablePath);

} // namespace tolvane::sys
