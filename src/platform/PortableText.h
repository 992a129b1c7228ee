// PortableText.h - text rules of the platform layer that need no system call.
//
// They sit here, outside the per-system files, so that every build can test them.
#pragma once

#include <string>

namespace tolvane::sys {

// Append the UTF-8 form of the code point Code (at most U+10FFFF) to Out. A surrogate gets the three bytes of
// its own form, as WTF-8 writes a lone one; where only valid UTF-8 will do, the caller replaces it first.
inline void AppendCodePoint(char32_t Code, std::string& Out) {
  auto Put = [&Out](char32_t Byte) { Out += static_cast<char>(Byte); };
  if (Code < 0x80) {
    Put(Code);
  } else if (Code < 0x800) {
    Put(0xC0 | Code >> 6);
    Put(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Put(0xE0 | Code >> 12);
    Put(0x80 | ((Code >> 6) & 0x3F));
    Put(0x80 | (Code & 0x3F));
  } else {
    Put(0xF0 | Code >> 18);
    Put(0x80 | ((Code >> 12) & 0x3F));
    Put(0x80 | ((Code >> 6) & 0x3F));
    Put(0x80 | (Code & 0x3F));
  }
}

} // namespace tolvane::sys
