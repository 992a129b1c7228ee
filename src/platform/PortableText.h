// PortableText.h - text rules of the platform layer that need no system call.
//
// They sit here, outside the per-system files, so that every build can test them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::sys {

// Split a command line into arguments: white space (bytes 0x01-0x20) separates them; a double quote opens or
// closes a quoted stretch in which white space does not split, and is itself dropped; a backslash is an
// ordinary byte; empty arguments (a lone "") are not counted. The program name is the first element.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine);

// Path made absolute against Directory (itself absolute) lexically: "." and ".." resolved, repeated
// separators collapsed, links not followed. For '/'-separated paths.
std::string LexicalAbsolutePath(std::string_view Path, std::string_view Directory);

// A system error text without its trailing blanks, control bytes and dots.
std::string TrimSystemText(std::string Text);

} // namespace tolvane::sys
