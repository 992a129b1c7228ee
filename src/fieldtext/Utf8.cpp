// Utf8.cpp - UTF-16 code units to UTF-8.
#include "fieldtext/Utf8.h"

namespace tolvane {

void AppendUtf8(std::u16string_view Units, std::string& Out) {
  auto Put = [&Out](unsigned Byte) { Out += static_cast<char>(Byte); };
  for (std::size_t I = 0; I < Units.size(); ++I) {
    char32_t C = Units[I];
    if (C >= 0xD800 && C <= 0xDFFF) {
      const bool Paired = C <= 0xDBFF && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF;
      C = Paired ? 0x10000 + ((C - 0xD800) << 10) + (Units[++I] - 0xDC00) : 0xFFFD;
    }
    if (C < 0x80) {
      Put(C);
    } else if (C < 0x800) {
      Put(0xC0 | C >> 6);
      Put(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Put(0xE0 | C >> 12);
      Put(0x80 | ((C >> 6) & 0x3F));
      Put(0x80 | (C & 0x3F));
    } else {
      Put(0xF0 | C >> 18);
      Put(0x80 | ((C >> 12) & 0x3F));
      Put(0x80 | ((C >> 6) & 0x3F));
      Put(0x80 | (C & 0x3F));
    }
  }
}

} // namespace tolvane
