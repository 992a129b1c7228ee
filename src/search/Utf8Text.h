// Utf8Text.h - UTF-8 texts of the search server as code points, and back.
#pragma once

#include "codepages/Utf.h"

#include <string>
#include <string_view>

namespace tolvane::search {

// True when Text is strict UTF-8 (no surrogate, nothing overlong or cut short).
inline bool IsValidUtf8(std::string_view Text) {
  const auto* In = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* End = In + Text.size();
  while (In < End) {
    const utf::TDecoded Decoded = utf::DecodeUtf8(In, End);
    if (!Decoded.Valid)
      return false;
    In += Decoded.Length;
  }
  return true;
}

// The code points of a UTF-8 text; U+FFFD for each part that makes none.
inline std::u32string CodePoints(std::string_view Text) {
  std::u32string Out;
  const auto* In = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* End = In + Text.size();
  while (In < End) {
    const utf::TDecoded Decoded = utf::DecodeUtf8(In, End);
    Out += Decoded.Code;
    In += Decoded.Length;
  }
  return Out;
}

inline std::string Utf8(std::u32string_view Text) {
  std::string Out;
  for (const char32_t C : Text)
    utf::AppendUtf8(C, Out);
  return Out;
}

} // namespace tolvane::search
