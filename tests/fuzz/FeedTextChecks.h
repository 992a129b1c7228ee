// FeedTextChecks.h - what every text written into the feed must be, checked by the fuzz targets.
#pragma once

#include "../unit/StrictUtf8.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tolvane::fuzz {

[[noreturn]] inline void Fail(const char* What, std::string_view Text) {
  std::fprintf(stderr, "feed text check failed: %s (%zu bytes)\n", What, Text.size());
  std::abort();
}

// A field text as the feed needs it: valid UTF-8; only characters XML 1.0 allows; none of the characters
// cleaning removes or blanks; every '&' the start of "&amp;".
inline void CheckFeedText(std::string_view Text) {
  const bool Strict = test::ForEachCodePoint(Text, [&](char32_t C) {
    if ((C < 0x20 && C != '\t') || C == 0xFFFE || C == 0xFFFF)
      Fail("a character XML 1.0 does not allow, or CR or LF", Text);
    if (C == '<' || C == '>' || C == '"' || C == '\'')
      Fail("markup or a quote", Text);
  });
  if (!Strict)
    Fail("not strict UTF-8: a cut or overlong sequence, a surrogate, or beyond U+10FFFF", Text);
  for (std::size_t At = Text.find('&'); At != std::string_view::npos; At = Text.find('&', At + 1))
    if (Text.substr(At, 5) != "&amp;")
      Fail("an ampersand that does not start &amp;", Text);
}

} // namespace tolvane::fuzz
