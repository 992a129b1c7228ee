// Utf8.cpp - UTF-16 code units to UTF-8.
#include "fieldtext/Utf8.h"

#include "platform/PortableText.h"

namespace tolvane {

// Surrogates are joined or replaced here, and each resulting code point goes to
// sys::AppendCodePoint.
void AppendUtf8(std::u16string_view Units, std::string& Out) {
  for (std::size_t I = 0; I < Units.size(); ++I) {
    char32_t C = Units[I];
    if (C >= 0xD800 && C <= 0xDFFF) {
      const bool Paired = C <= 0xDBFF && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF;
      C = Paired ? 0x10000 + ((C - 0xD800) << 10) + (Units[++I] - 0xDC00) : 0xFFFD;
    }
    sys::AppendCodePoint(C, Out);
  }
}

} // namespace tolvane
