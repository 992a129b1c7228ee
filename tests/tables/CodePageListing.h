// CodePageListing.h - what the system's table of a code page (TCodePageTable) gives every byte that is not a
// lead byte and every lead byte with each byte after it, as text that is the same on every system, so that
// two systems' tables compare line by line (tools/make-windows-characters).
//
// One line each, in byte order: "XX UUUU" for a single byte, "XXYY UUUU" for a lead byte and the byte after
// it, in upper-case hexadecimal, with "-" in place of UUUU where the table defines no character.
#pragma once

#include "codepages/CodePages.h"
#include "platform/System.h"

#include <cstdio>
#include <string>

namespace tolvane::tables {

// The listing of CodePage; empty when the system has no table for it.
inline std::string ListCodePage(int CodePage) {
  const sys::TCodePageTable Table(CodePage);
  if (!Table.Available())
    return {};
  std::string Text;
  const auto Add = [&Text, &Table](const char* Bytes, std::size_t Size) {
    char Line[16];
    const int Unit = Table.Character(std::string_view(Bytes, Size));
    int Length = 0;
    for (std::size_t I = 0; I < Size; ++I)
      Length += std::snprintf(Line + Length, sizeof Line - static_cast<std::size_t>(Length), "%02X",
                              static_cast<unsigned char>(Bytes[I]));
    if (Unit >= 0)
      std::snprintf(Line + Length, sizeof Line - static_cast<std::size_t>(Length), " %04X\n", Unit);
    else
      std::snprintf(Line + Length, sizeof Line - static_cast<std::size_t>(Length), " -\n");
    Text += Line;
  };
  for (int First = 0; First < 256; ++First) {
    char Bytes[2] = {static_cast<char>(First), '\0'};
    if (!codepages::IsLeadByte(CodePage, static_cast<unsigned char>(First))) {
      Add(Bytes, 1);
      continue;
    }
    for (int Second = 0; Second < 256; ++Second) {
      Bytes[1] = static_cast<char>(Second);
      Add(Bytes, 2);
    }
  }
  return Text;
}

} // namespace tolvane::tables
