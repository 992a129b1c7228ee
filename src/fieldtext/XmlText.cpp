// XmlText.cpp - UTF-8 text made safe as XML character data.
#include "fieldtext/XmlText.h"

namespace tolvane {

std::string XmlText(std::string_view Utf8) {
  // Only ASCII bytes need attention, and in UTF-8 an ASCII byte is always that character.
  //   '&'                       -> "&amp;"  a bare ampersand opens an entity reference
  //   '<', '>'                  -> "&lt;", "&gt;"  markup (the cleaned texts hold none, but this keeps the
  //                                rule whole on its own)
  //   U+0000-U+0008, U+000B, U+000C, U+000E-U+001F -> dropped: not characters of XML 1.0 at all
  //   tab, LF, CR and everything else -> unchanged
  std::string Result;
  Result.reserve(Utf8.size());
  for (const char C : Utf8) {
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
