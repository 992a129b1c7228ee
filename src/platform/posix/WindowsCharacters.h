// WindowsCharacters.h - characters of the Windows code page tables that the C library's converters lack.
#pragma once

#include <string_view>

namespace tolvane::sys {

// The UTF-16 code unit that the Windows table of CodePage gives exactly Bytes (one byte, or a lead byte and
// the byte after it) where the C library's converter defines no character for them; -1 where Windows
// defines none either.
int WindowsOnlyCharacter(int CodePage, std::string_view Bytes);

} // namespace tolvane::sys
