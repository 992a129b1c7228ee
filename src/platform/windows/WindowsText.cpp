// WindowsText.cpp - WTF-8 to and from UTF-16, and the path forms the Windows layer tells apart.
#include "platform/windows/WindowsText.h"

#include "platform/PortableText.h"

namespace tolvane::sys {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHighSurrogate(char32_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

void AppendUnits(char32_t Code, std::wstring& Out) {
  if (Code >= 0x10000) {
    Out += static_cast<wchar_t>(0xD800 + ((Code - 0x10000) >> 10));
    Out += static_cast<wchar_t>(0xDC00 + ((Code - 0x10000) & 0x3FF));
  } else {
    Out += static_cast<wchar_t>(Code);
  }
}

bool StartsWithIgnoringAsciiCase(std::wstring_view Text, std::wstring_view Prefix) {
  if (Text.size() < Prefix.size())
    return false;
  for (std::size_t I = 0; I < Prefix.size(); ++I) {
    const wchar_t C = Text[I] >= L'A' && Text[I] <= L'Z' ? static_cast<wchar_t>(Text[I] - L'A' + L'a') : Text[I];
    if (C != Prefix[I])
      return false;
  }
  return true;
}

} // namespace

std::string Wtf8FromUtf16(std::wstring_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char32_t Code = static_cast<char16_t>(Text[I]);
    if (IsHighSurrogate(Code) && I + 1 < Text.size() && IsLowSurrogate(static_cast<char16_t>(Text[I + 1])))
      Code = 0x10000 + ((Code - 0xD800) << 10) + (static_cast<char16_t>(Text[++I]) - 0xDC00);
    AppendCodePoint(Code, Out); // a lone surrogate as its own three bytes
  }
  return Out;
}

std::wstring Utf16FromWtf8(std::string_view Text) {
  std::wstring Out;
  Out.reserve(Text.size());
  std::size_t I = 0;
  while (I < Text.size()) {
    const auto Lead = static_cast<unsigned char>(Text[I]);
    // The sequence's length, and the range of its second byte, which keeps out overlong forms and code points
    // above U+10FFFF. Unlike UTF-8, 0xED may be followed by 0xA0-0xBF: the surrogates.
    std::size_t Length = 1;
    unsigned char Low = 0x80, High = 0xBF;
    char32_t Code = Lead;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      Length = 2;
      Code = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Length = 3;
      Code = Lead & 0x0F;
      Low = Lead == 0xE0 ? 0xA0 : 0x80;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Length = 4;
      Code = Lead & 0x07;
      Low = Lead == 0xF0 ? 0x90 : 0x80;
      High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else if (Lead >= 0x80) {
      Code = Replacement; // a continuation byte without a lead, or a byte that starts nothing
    }
    std::size_t Taken = 1;
    for (; Taken < Length && I + Taken < Text.size(); ++Taken) {
      const auto Byte = static_cast<unsigned char>(Text[I + Taken]);
      if (Byte < Low || Byte > High)
        break;
      Code = (Code << 6) | (Byte & 0x3F);
      Low = 0x80;
      High = 0xBF;
    }
    I += Taken;
    AppendUnits(Taken < Length ? Replacement : Code, Out);
  }
  return Out;
}

bool IsVerbatimPath(std::string_view Path) { return Path.starts_with(R"(\\?\)"); }

bool IsNamedPipePath(std::wstring_view Path) {
  return Path.size() > 9 &&
         (StartsWithIgnoringAsciiCase(Path, LR"(\\.\pipe\)") || StartsWithIgnoringAsciiCase(Path, LR"(\\?\pipe\)"));
}

} // namespace tolvane::sys
