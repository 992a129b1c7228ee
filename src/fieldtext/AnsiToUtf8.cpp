// AnsiToUtf8.cpp - stored texts in the system's ANSI code page to UTF-8.
#include "fieldtext/AnsiToUtf8.h"

#include "fieldtext/Utf8.h"

namespace tolvane {

TAnsiToUtf8::TAnsiToUtf8(int CodePage) : FCodePage(CodePage), FDecoder(CodePage) {
  if (!IsSingleByte())
    return;
  // Each byte is decoded by itself, as the system's table maps it on Windows; decoding whole texts, some
  // C-library converters would merge a letter and a following combining mark into one character.
  std::u16string Units;
  for (int Byte = 0; Byte < 256; ++Byte) {
    FDecoder.Decode(std::string(1, static_cast<char>(Byte)), Units);
    FByteText[static_cast<std::size_t>(Byte)] = Utf16ToUtf8(Units);
  }
}

std::string TAnsiToUtf8::Convert(std::string_view Text) const {
  std::string Result;
  if (IsSingleByte()) {
    for (const char C : Text)
      Result += FByteText[static_cast<unsigned char>(C)];
  } else {
    std::u16string Units;
    FDecoder.Decode(Text, Units);
    AppendUtf8(Units, Result);
  }
  return Result;
}

} // namespace tolvane
