// AnsiToUtf8.h - stored texts in the system's ANSI code page to UTF-8.
#pragma once

#include "platform/System.h"

#include <array>
#include <string>
#include <string_view>

namespace tolvane {

class TAnsiToUtf8 {
public:
  explicit TAnsiToUtf8(int CodePage);

  int CodePage() const { return FCodePage; }
  bool IsSingleByte() const { return FDecoder.IsSingleByte(); }

  // The UTF-8 form of Text, every byte decoded (zero bytes included). The result is valid UTF-8 and exactly
  // as long as the bytes produced; a text the system cannot decode at all gives an empty result.
  std::string Convert(std::string_view Text) const;

private:
  int FCodePage;
  sys::TCodePageDecoder FDecoder;
  // Single-byte code pages: the UTF-8 of each byte, decoded once at start.
  std::array<std::string, 256> FByteText;
};

} // namespace tolvane
