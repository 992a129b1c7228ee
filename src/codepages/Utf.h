// Utf.h - the Unicode encoding forms, one code point at a time: UTF-8 and UTF-16 written and read.
//
// Every conversion between them in the program is made of these: the decoder's characters and its rule for code
// page 65001 (AnsiToUtf8.h), and the Windows layer's names, which are WTF-8 (platform/windows/WindowsText.h).
#pragma once

#include <cstddef>
#include <string>

namespace tolvane::utf {

// U+FFFD REPLACEMENT CHARACTER: what stands for bytes or units that make no character.
inline constexpr char32_t Replacement = 0xFFFD;

constexpr bool IsSurrogate(char32_t Code) { return Code >= 0xD800 && Code <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t Code) { return Code >= 0xD800 && Code <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t Code) { return Code >= 0xDC00 && Code <= 0xDFFF; }

// True for a byte that continues a UTF-8 sequence, never starts one: a text is cut only before another byte.
constexpr bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// Append the UTF-8 form of the code point Code (at most U+10FFFF) to Out. A surrogate gets the three bytes of
// its own form, as WTF-8 writes a lone one; where only valid UTF-8 will do, the caller replaces it first.
inline void AppendUtf8(char32_t Code, std::string& Out) {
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

// Append the UTF-16 form of the code point Code to Out (a string of 16-bit units): a surrogate pair from
// U+10000 on, one unit below.
template <typename TString> void AppendUtf16(char32_t Code, TString& Out) {
  using TUnit = typename TString::value_type;
  if (Code >= 0x10000) {
    Out += static_cast<TUnit>(0xD800 + ((Code - 0x10000) >> 10));
    Out += static_cast<TUnit>(0xDC00 + ((Code - 0x10000) & 0x3FF));
  } else {
    Out += static_cast<TUnit>(Code);
  }
}

// One code point read from the front of a text.
struct TDecoded {
  char32_t Code;      // the code point; Replacement for UTF-8 bytes that make none, a lone surrogate's own value
  std::size_t Length; // the units it takes: never 0
  bool Valid;         // false where the units make no character
};

// The code point at the front of the UTF-16 units In..End (at least one): a surrogate pair's, or a lone
// surrogate as itself, not Valid.
template <typename TUnit> TDecoded DecodeUtf16(const TUnit* In, const TUnit* End) {
  const auto First = static_cast<char16_t>(In[0]);
  if (!IsSurrogate(First))
    return {First, 1, true};
  if (IsHighSurrogate(First) && End - In >= 2 && IsLowSurrogate(static_cast<char16_t>(In[1])))
    return {0x10000 + ((First - 0xD800u) << 10) + (static_cast<char16_t>(In[1]) - 0xDC00u), 2, true};
  return {First, 1, false};
}

// What the UTF-8 decoder takes for a character: strict UTF-8, or WTF-8, where a surrogate's own three bytes are
// one too, as the Windows layer writes a lone one.
enum class TForm { Utf8, Wtf8 };

// The code point at the front of the bytes In..End (at least one). A sequence that cannot be completed - a
// byte that starts none (a continuation byte, 0xC0, 0xC1, 0xF5-0xFF), an overlong form, beyond U+10FFFF, a
// surrogate in strict UTF-8, or bytes cut short - is not Valid, and its Length is the longest start of a
// sequence it holds (at least one byte): each such start stands for one U+FFFD, as the WHATWG Encoding
// Standard's decoder has it.
inline TDecoded DecodeUtf8(const unsigned char* In, const unsigned char* End, TForm Form = TForm::Utf8) {
  const unsigned Lead = In[0];
  if (Lead < 0x80)
    return {Lead, 1, true};
  // The length of the sequence the lead byte starts, and the range of its second byte, which excludes the
  // overlong forms, the surrogates in strict UTF-8 (after 0xED) and what lies beyond U+10FFFF (after 0xF4).
  std::size_t Length = 0;
  char32_t Code = 0;
  unsigned Lowest = 0x80, Highest = 0xBF;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Code = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Code = Lead & 0x0F;
    Lowest = Lead == 0xE0 ? 0xA0 : 0x80;
    Highest = Lead == 0xED && Form == TForm::Utf8 ? 0x9F : 0xBF;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Code = Lead & 0x07;
    Lowest = Lead == 0xF0 ? 0x90 : 0x80;
    Highest = Lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {Replacement, 1, false};
  }
  std::size_t Taken = 1;
  for (; Taken < Length && In + Taken < End; ++Taken) {
    const unsigned Byte = In[Taken];
    if (Byte < Lowest || Byte > Highest)
      break;
    Code = (Code << 6) | (Byte & 0x3F);
    Lowest = 0x80, Highest = 0xBF;
  }
  if (Taken < Length)
    return {Replacement, Taken, false};
  return {Code, Length, true};
}

} // namespace tolvane::utf
