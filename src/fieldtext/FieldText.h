// FieldText.h - text rules for the share database's stored texts: replace-all, cleaning, the extension.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// S with every occurrence of Find replaced by Replacement (an empty Replacement deletes). Occurrences are
// found left to right by exact byte comparison, do not overlap, and text put in by a replacement is never
// searched again. An empty Find matches nothing.
std::string ReplaceAll(std::string_view S, std::string_view Find, std::string_view Replacement);

// S with the characters that would break the feed's markup blanked or removed: double quote and apostrophe
// become a blank; line feed, carriage return, '<' and '>' are removed. Works on the stored (ANSI) bytes.
std::string CleanField(std::string_view S);
// The same, written at Out (room for S.size() bytes); returns the end of what was written.
char* CleanField(std::string_view S, char* Out);

// The extension of a prepared (cleaned, UTF-8) file name: what follows its last dot, provided no backslash
// or colon comes after that dot; empty otherwise. The result is a part of Name.
std::string_view Extension(std::string_view Name);

} // namespace tolvane
