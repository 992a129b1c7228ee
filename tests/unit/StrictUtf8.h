// StrictUtf8.h - the check that a text is valid UTF-8, for the unit tests and the fuzz targets of what the
// program writes. Written apart from the program's own decoder (codepages/Utf.h), so that a fault there
// cannot hide itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvane::test {

// Strict UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF. Visit is called with each code point
// in turn; false, at the first byte that starts no whole valid sequence.
template <typename TVisit> bool ForEachCodePoint(std::string_view Text, TVisit Visit) {
  for (std::size_t I = 0; I < Text.size();) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const std::size_t Length = B < 0x80             ? 1
                               : (B & 0xE0) == 0xC0 ? 2
                               : (B & 0xF0) == 0xE0 ? 3
                               : (B & 0xF8) == 0xF0 ? 4
                                                    : 0;
    if (Length == 0 || I + Length > Text.size())
      return false;
    char32_t C = Length == 1 ? B : B & (0x7F >> Length);
    for (std::size_t K = 1; K < Length; ++K) {
      const auto Next = static_cast<unsigned char>(Text[I + K]);
      if ((Next & 0xC0) != 0x80)
        return false;
      C = (C << 6) | (Next & 0x3F);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (C < Smallest[Length] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
      return false;
    Visit(C);
    I += Length;
  }
  return true;
}

inline bool IsStrictUtf8(std::string_view Text) {
  return ForEachCodePoint(Text, [](char32_t) {});
}

} // namespace tolvane::test
