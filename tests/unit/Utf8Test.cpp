// Utf8Test.cpp - UTF-16 code units to UTF-8, at every range edge.
#include "fieldtext/Utf8.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace tolvane {
namespace {

TEST(Utf16ToUtf8Test, RangeBoundaries) {
  const std::pair<std::u16string, std::string> Cases[] = {
      {u""s, ""},
      {u"\u0000"s, "\0"s},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uD7FF", "\xED\x9F\xBF"},
      {u"\uE000", "\xEE\x80\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"}, // a surrogate pair is one four-byte sequence
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {u"\U0001F600x", "\xF0\x9F\x98\x80x"},
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"}, // lone high surrogate at the end
      {std::u16string{char16_t(0xD800), u'A'}, "\xEF\xBF\xBD"
                                               "A"},         // high surrogate without its low
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"}, // lone low surrogate
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // reversed pair
      {std::u16string{char16_t(0xDC00), char16_t(0xDC00)}, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // two low surrogates
      {std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  for (const auto& [Units, Expected] : Cases)
    EXPECT_EQ(Utf16ToUtf8(Units), Expected) << Expected;
}

} // namespace
} // namespace tolvane
