// Utf8.h - UTF-16 code units to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Append the UTF-8 form of Units to Out. A surrogate pair becomes one four-byte sequence; a surrogate
// without its partner becomes U+FFFD, so the result is always valid UTF-8. U+0000 becomes a zero byte.
void AppendUtf8(std::u16string_view Units, std::string& Out);

inline std::string Utf16ToUtf8(std::u16string_view Units) {
  std::string Out;
  AppendUtf8(Units, Out);
  return Out;
}

} // namespace tolvane
