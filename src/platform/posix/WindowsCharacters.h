// WindowsCharacters.h - characters of the Windows code page tables that the C library's converters lack.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tolvane::sys {

// Bytes First..Last (after the lead byte Lead, or alone when Lead is 0) of CodePage stand for consecutive
// characters from Unit on.
struct TCharacterRun {
  std::uint16_t CodePage;
  std::uint8_t Lead, First, Last;
  std::uint16_t Unit;
};

// The runs of characters Windows' tables have where the C library's converters have none, but the C1 controls
// (single bytes 0x80-0x9F, each its own character).
std::span<const TCharacterRun> WindowsOnlyRuns();

// The UTF-16 code unit that the Windows table of CodePage gives exactly Bytes (one byte, or a lead byte and
// the byte after it) where the C library's converter defines no character for them; -1 where Windows
// defines none either.
int WindowsOnlyCharacter(int CodePage, std::string_view Bytes);

// Whether the POSIX system's table of a code page (TCodePageTable) gives these characters where the C
// library's converter has none: true in the program. The listing of the converter's own table that they are
// made from (tests/tables/SystemTable.cpp) turns it off, as do the tests that compare with that table.
extern bool GAddWindowsCharacters;

} // namespace tolvane::sys
