// WindowsText.h - the texts of the Windows layer: UTF-16 names in and out of the program, and the forms of
// path that the file functions must see as given.
//
// Inside the program a system text is WTF-8: UTF-8, in which a surrogate without its partner - which an NTFS
// name, and so a command line, may hold - is written as the three bytes of its code unit. Every UTF-16 text
// therefore goes in and comes back unit for unit, and a name reaches CreateFileW exactly as the command line
// gave it. Valid UTF-16 gives plain UTF-8, and in either form white space and '"' never occur inside another
// character, so the command-line rule can split the bytes.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::sys {

// The WTF-8 form of UTF-16 text: a surrogate pair is one four-byte sequence, a lone surrogate three bytes.
std::string Wtf8FromUtf16(std::wstring_view Text);

// The UTF-16 text of WTF-8: the exact inverse of Wtf8FromUtf16. Two three-byte surrogates that form a pair
// give that pair. A byte sequence that is no character of generalized UTF-8 (a stray continuation byte, an
// overlong form, a sequence cut short) gives U+FFFD for its longest valid start.
std::wstring Utf16FromWtf8(std::string_view Text);

// A path in the \\?\ form (\\?\D:\x.dat, \\?\UNC\server\share\x.dat, \\?\pipe\NAME), which the file
// functions take as it is: not made absolute, trailing dots and blanks kept, "." and ".." not resolved.
bool IsVerbatimPath(std::string_view Path);

// A named pipe, \\.\pipe\NAME or \\?\pipe\NAME (the word "pipe" in any case), with a non-empty NAME.
bool IsNamedPipePath(std::wstring_view Path);

} // namespace tolvane::sys
