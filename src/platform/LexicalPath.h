// LexicalPath.h - the POSIX build's absolute path of a name, made without asking the file system.
//
// Portable code, outside posix/, so that every build tests it.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::sys {

// Path made absolute against Directory (itself absolute) lexically: "." and ".." resolved, repeated
// separators collapsed, links not followed. For '/'-separated paths.
std::string LexicalAbsolutePath(std::string_view Path, std::string_view Directory);

} // namespace tolvane::sys
