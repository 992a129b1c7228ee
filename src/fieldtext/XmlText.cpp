// XmlText.cpp - UTF-8 text made safe as XML character data.
#include "fieldtext/XmlText.h"

namespace tolvane {

std::string XmlText(std::string_view Utf8) {
  // ASCII bytes, which in UTF-8 are always that character, and two characters of three bytes need attention:
  //   '&'                       -> "&amp;"  a bare ampersand opens an entity reference
  //   '<', '>'                  -> "&lt;", "&gt;"  markup (the cleaned texts hold none, but this keeps the
  //                                rule whole on its own)
  //   U+0000-U+0008, U+000B, U+000C, U+000E-U+001F, U+FFFE, U+FFFF -> dropped: not characters of XML 1.0
  //   tab, LF, CR and everything else -> unchanged
  std::string Result;
  Result.reserve(Utf8.size());
  for (std::size_t I = 0; I < Utf8.size(); ++I) {
    const char C = Utf8[I];
    if (C == '\xEF' && I + 2 < Utf8.size() && Utf8[I + 1] == '\xBF' && (Utf8[I + 2] | 1) == '\xBF') {
      I += 2; // U+FFFE or U+FFFF
      continue;
    }
    switch (C) {
    case '&': Result += "&amp;"; break;
    case '<': Result += "&lt;"; break;
    case '>': Result += "&gt;"; break;
    case '\t':
    case '\n':
    case '\r': Result += C; break;
    default:
      if (static_cast<unsigned char>(C) >= 0x20)
        Result += C;
    }
  }
  return Result;
}

} // namespace tolvane
