// UtfTest.cpp - the Unicode encoding forms: writing UTF-8 and UTF-16, and reading them at every range edge,
// valid and not.
#include "codepages/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using namespace std::string_literals;

namespace tolvane::utf {
namespace {

// What each read takes from the front of the rest: its code point, its length, whether it is valid.
using TReads = std::vector<std::tuple<char32_t, std::size_t, bool>>;

TReads ReadUtf8(const std::string& Text, TForm Form) {
  TReads Reads;
  const auto* In = reinterpret_cast<const unsigned char*>(Text.data());
  for (const auto* End = In + Text.size(); In < End;) {
    const TDecoded Read = DecodeUtf8(In, End, Form);
    Reads.emplace_back(Read.Code, Read.Length, Read.Valid);
    In += Read.Length;
  }
  return Reads;
}

TReads ReadUtf16(const std::u16string& Units) {
  TReads Reads;
  for (const char16_t* In = Units.data(); In < Units.data() + Units.size();) {
    const TDecoded Read = DecodeUtf16(In, Units.data() + Units.size());
    Reads.emplace_back(Read.Code, Read.Length, Read.Valid);
    In += Read.Length;
  }
  return Reads;
}

constexpr auto Bad1 = std::make_tuple(Replacement, std::size_t{1}, false); // one byte that makes no character

TEST(UtfTest, WritesEachFormAtItsEdges) {
  const std::tuple<char32_t, std::string, std::u16string> Cases[] = {
      {0x0000, "\0"s, u"\u0000"s},
      {0x007F, "\x7F", u"\u007F"},
      {0x0080, "\xC2\x80", u"\u0080"},
      {0x07FF, "\xDF\xBF", u"\u07FF"},
      {0x0800, "\xE0\xA0\x80", u"\u0800"},
      {0xD7FF, "\xED\x9F\xBF", u"\uD7FF"},
      {0xD800, "\xED\xA0\x80", std::u16string(1, char16_t(0xD800))}, // a surrogate by itself: WTF-8
      {0xDFFF, "\xED\xBF\xBF", std::u16string(1, char16_t(0xDFFF))},
      {0xE000, "\xEE\x80\x80", u"\uE000"},
      {0xFFFF, "\xEF\xBF\xBF", u"\uFFFF"},
      {0x10000, "\xF0\x90\x80\x80", u"\U00010000"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& [Code, Utf8, Utf16] : Cases) {
    std::string Bytes;
    std::u16string Units;
    AppendUtf8(Code, Bytes);
    AppendUtf16(Code, Units);
    EXPECT_EQ(Bytes, Utf8) << std::hex << static_cast<std::uint32_t>(Code);
    EXPECT_EQ(Units, Utf16) << std::hex << static_cast<std::uint32_t>(Code);
  }
}

// The surrogates' ranges, at their edges: high ones D800-DBFF, low ones DC00-DFFF.
TEST(UtfTest, SurrogateRanges) {
  const std::tuple<char32_t, bool, bool> Cases[] = {
      {0xD7FF, false, false}, {0xD800, true, false},  {0xDBFF, true, false},   {0xDC00, false, true},
      {0xDFFF, false, true},  {0xE000, false, false}, {0x1D800, false, false},
  };
  for (const auto& [Code, High, Low] : Cases) {
    EXPECT_EQ(IsSurrogate(Code), High || Low) << std::hex << static_cast<std::uint32_t>(Code);
    EXPECT_EQ(IsHighSurrogate(Code), High) << std::hex << static_cast<std::uint32_t>(Code);
    EXPECT_EQ(IsLowSurrogate(Code), Low) << std::hex << static_cast<std::uint32_t>(Code);
  }
}

// UTF-16: a surrogate pair is one code point; a surrogate without its partner is read by itself, not valid.
TEST(UtfTest, ReadsUtf16) {
  const std::pair<std::u16string, TReads> Cases[] = {
      {u"", {}},
      {u"A\uD7FF\uE000\uFFFF", {{'A', 1, true}, {0xD7FF, 1, true}, {0xE000, 1, true}, {0xFFFF, 1, true}}},
      {u"\U00010000\U0010FFFF", {{0x10000, 2, true}, {0x10FFFF, 2, true}}},
      {std::u16string{char16_t(0xD800)}, {{0xD800, 1, false}}}, // a high surrogate at the end
      {std::u16string{char16_t(0xDBFF), u'A'}, {{0xDBFF, 1, false}, {'A', 1, true}}},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, {{0xDC00, 1, false}, {0xD800, 1, false}}},
      {std::u16string{char16_t(0xDC00), char16_t(0xDFFF)}, {{0xDC00, 1, false}, {0xDFFF, 1, false}}},
      {std::u16string{char16_t(0xD800), char16_t(0xE000)}, {{0xD800, 1, false}, {0xE000, 1, true}}},
      {std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}, {{0xD800, 1, false}, {0x10000, 2, true}}},
  };
  for (const auto& [Units, Reads] : Cases)
    EXPECT_EQ(ReadUtf16(Units), Reads) << testing::PrintToString(Units);
}

// UTF-8, in both forms: each longest start of a sequence that cannot be completed is one read that is not
// valid, and no byte after it is taken with it.
TEST(UtfTest, ReadsUtf8) {
  const std::pair<std::string, TReads> Cases[] = {
      {"", {}},
      {"\0\x7F"s, {{0, 1, true}, {0x7F, 1, true}}},
      {"\xC2\x80\xDF\xBF", {{0x80, 2, true}, {0x7FF, 2, true}}},
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
       {{0x800, 3, true}, {0xD7FF, 3, true}, {0xE000, 3, true}, {0xFFFF, 3, true}}},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {{0x10000, 4, true}, {0x10FFFF, 4, true}}},
      {"\x80\xBF", {Bad1, Bad1}},                     // continuation bytes alone
      {"\xC0\x80\xC1\xBF", {Bad1, Bad1, Bad1, Bad1}}, // 0xC0 and 0xC1 start nothing
      {"\xE0\x9F\xBF", {Bad1, Bad1, Bad1}},           // an overlong three-byte form
      {"\xF0\x8F\xBF\xBF", {Bad1, Bad1, Bad1, Bad1}}, // an overlong four-byte form
      {"\xF4\x90\x80\x80", {Bad1, Bad1, Bad1, Bad1}}, // beyond U+10FFFF
      {"\xF5\xF7\xF8\xFF", {Bad1, Bad1, Bad1, Bad1}}, // bytes that start no sequence
      {"\xC3", {Bad1}},                               // cut at the end
      {"\xE2\x82", {{Replacement, 2, false}}},        // one read for the whole start
      {"\xF0\x9F\x98", {{Replacement, 3, false}}},
      {"\xE2\x82x", {{Replacement, 2, false}, {'x', 1, true}}},
      {"\xF0\x9F\xC3\xA9", {{Replacement, 2, false}, {0xE9, 2, true}}}, // a lead byte ends it, and starts anew
  };
  for (const TForm Form : {TForm::Utf8, TForm::Wtf8})
    for (const auto& [Text, Reads] : Cases)
      EXPECT_EQ(ReadUtf8(Text, Form), Reads) << testing::PrintToString(Text);
}

// A surrogate's own three bytes: no character of UTF-8, one code point of WTF-8.
TEST(UtfTest, SurrogatesAreWtf8Only) {
  const std::tuple<std::string, TReads, TReads> Cases[] = {
      {"\xED\xA0\x80", {Bad1, Bad1, Bad1}, {{0xD800, 3, true}}},
      {"\xED\xBF\xBF", {Bad1, Bad1, Bad1}, {{0xDFFF, 3, true}}},
      {"\xED\xA0", {Bad1, Bad1}, {{Replacement, 2, false}}},
  };
  for (const auto& [Text, Utf8, Wtf8] : Cases) {
    EXPECT_EQ(ReadUtf8(Text, TForm::Utf8), Utf8) << testing::PrintToString(Text);
    EXPECT_EQ(ReadUtf8(Text, TForm::Wtf8), Wtf8) << testing::PrintToString(Text);
  }
}

} // namespace
} // namespace tolvane::utf
