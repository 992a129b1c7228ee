// XmlTextTest.cpp - UTF-8 text made safe as XML character data.
#include "fieldtext/XmlText.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace tolvane {
namespace {

TEST(XmlTextTest, Cases) {
  const std::pair<std::string, std::string> Cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"&amp;", "&amp;amp;"},
      {"<a>", "&lt;a&gt;"},
      {"a\0b"s, "ab"},
      {"\x01\x08\x0B\x0C\x0E\x1F", ""},
      {"\t\n\r", "\t\n\r"},
      {"\x7F\xC2\x80\xEF\xBF\xBD \"'", "\x7F\xC2\x80\xEF\xBF\xBD \"'"},
      // U+FFFE and U+FFFF are no characters of XML 1.0; their neighbours U+FFFD and U+FFEF, and U+10000, are.
      {"a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF"
       "c",
       "abc"},
      {"\xEF\xBF\xBD\xEF\xBF\xAF\xF0\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xAF\xF0\x90\x80\x80"},
      // ... and a text cut after their first bytes ends as it is, nothing read past its end.
      {"a\xEF\xBF", "a\xEF\xBF"},
      {"a\xEF", "a\xEF"},
  };
  for (const auto& [Text, Expected] : Cases)
    EXPECT_EQ(XmlText(Text), Expected) << Text;
}

} // namespace
} // namespace tolvane
