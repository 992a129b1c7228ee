// WindowsText.cpp - WTF-8 to and from UTF-16, and the path forms the Windows layer tells apart.
#include "platform/windows/WindowsText.h"

#include "codepages/Utf.h"

namespace tolvane::sys {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

namespace {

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
  for (const wchar_t* In = Text.data(); In < Text.data() + Text.size();) {
    const utf::TDecoded Unit = utf::DecodeUtf16(In, Text.data() + Text.size());
    utf::AppendUtf8(Unit.Code, Out); // a lone surrogate as its own three bytes
    In += Unit.Length;
  }
  return Out;
}

std::wstring Utf16FromWtf8(std::string_view Text) {
  std::wstring Out;
  Out.reserve(Text.size());
  const auto* In = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* const End = In + Text.size();
  while (In < End) {
    const utf::TDecoded Sequence = utf::DecodeUtf8(In, End, utf::TForm::Wtf8);
    utf::AppendUtf16(Sequence.Code, Out); // U+FFFD where the bytes make no character
    In += Sequence.Length;
  }
  return Out;
}

bool IsVerbatimPath(std::string_view Path) { return Path.starts_with(R"(\\?\)"); }

bool IsNamedPipePath(std::wstring_view Path) {
  return Path.size() > 9 &&
         (StartsWithIgnoringAsciiCase(Path, LR"(\\.\pipe\)") || StartsWithIgnoringAsciiCase(Path, LR"(\\?\pipe\)"));
}

} // namespace tolvane::sys
