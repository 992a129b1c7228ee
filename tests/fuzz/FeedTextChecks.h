// FeedTextChecks.h - what every text written into the feed must be, checked by the fuzz targets.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tolvane::fuzz {

[[noreturn]] inline void Fail(const char* What, std::string_view Text) {
  std::fprintf(stderr, "feed text check failed: %s (%zu bytes)\n", What, Text.size());
  std::abort();
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF. Calls Visit for each code point.
template <typename TVisit> void ForEachCodePoint(std::string_view Text, TVisit Visit) {
  for (std::size_t I = 0; I < Text.size();) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const int Length = B < 0x80 ? 1 : (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
    if (Length == 0 || I + Length > Text.size())
      Fail("invalid UTF-8 lead byte or cut sequence", Text);
    char32_t C = Length == 1 ? B : B & (0x7F >> Length);
    for (int K = 1; K < Length; ++K) {
      const auto Next = static_cast<unsigned char>(Text[I + K]);
      if ((Next & 0xC0) != 0x80)
        Fail("invalid UTF-8 continuation byte", Text);
      C = (C << 6) | (Next & 0x3F);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (C < Smallest[Length] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
      Fail("overlong UTF-8, a surrogate or beyond U+10FFFF", Text);
    Visit(C);
    I += static_cast<std::size_t>(Length);
  }
}

// A field text as the feed needs it: valid UTF-8; only characters XML 1.0 allows; none of the characters
// cleaning removes or blanks; every '&' the start of "&amp;".
inline void CheckFeedText(std::string_view Text) {
  ForEachCodePoint(Text, [&](char32_t C) {
    if ((C < 0x20 && C != '\t') || C == 0xFFFE || C == 0xFFFF)
      Fail("a character XML 1.0 does not allow, or CR or LF", Text);
    if (C == '<' || C == '>' || C == '"' || C == '\'')
      Fail("markup or a quote", Text);
  });
  for (std::size_t At = Text.find('&'); At != std::string_view::npos; At = Text.find('&', At + 1))
    if (Text.substr(At, 5) != "&amp;")
      Fail("an ampersand that does not start &amp;", Text);
}

} // namespace tolvane::fuzz
