// StrictUtf8.h - the check that a text is valid UTF-8, for the tests of what the program writes.
#pragma once

#include <string_view>

namespace tolvane::test {

// Strict UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF.
inline bool IsStrictUtf8(std::string_view Text) {
  for (std::size_t I = 0; I < Text.size();) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const std::size_t Length = B < 0x80                ? 1
                               : B >= 0xC2 && B < 0xE0 ? 2
                               : B >= 0xE0 && B < 0xF0 ? 3
                               : B >= 0xF0 && B < 0xF5 ? 4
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
    if ((Length == 3 && C < 0x800) || (Length == 4 && (C < 0x10000 || C > 0x10FFFF)) || (C >= 0xD800 && C <= 0xDFFF))
      return false;
    I += Length;
  }
  return true;
}

} // namespace tolvane::test
