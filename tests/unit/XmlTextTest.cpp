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
  };
  for (const auto& [Text, Expected] : Cases)
    EXPECT_EQ(XmlText(Text), Expected) << Text;
}

} // namespace
} // namespace tolvane
