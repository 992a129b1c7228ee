// FieldTextTest.cpp - replace-all, cleaning and the extension rule.
#include "fieldtext/FieldText.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;

namespace tolvane {
namespace {

struct TReplaceCase {
  std::string S, Find, Replacement, Expected;
};

TEST(ReplaceAllTest, Cases) {
  const TReplaceCase Cases[] = {
      {"abc", "b", "x", "axc"},
      {"abcb", "b", "", "ac"},         // an empty replacement deletes
      {"aaa", "aa", "b", "ba"},        // occurrences do not overlap
      {"aab", "ab", "b", "ab"},        // replaced text is not searched again
      {"abc", "", "x", "abc"},         // an empty Find matches nothing
      {"", "a", "b", ""},              //
      {"Abc", "a", "x", "Abc"},        // case-sensitive
      {"a\0b\0"s, "\0"s, "-", "a-b-"}, // zero bytes are bytes like any other
      {"x.y.z", ".", "..", "x..y..z"}, // a replacement containing Find
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ReplaceAll(C.S, C.Find, C.Replacement), C.Expected) << C.S << " / " << C.Find;
}

TEST(CleanFieldTest, Cases) {
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"a<b>c", "abc"},
      {"\"quoted\"", " quoted "},
      {"'''", "   "},
      {"first\r\nsecond", "firstsecond"},
      {"Tom & Jerry\t\x01\0"s, "Tom & Jerry\t\x01\0"s}, // left alone: made XML-safe later
      {"\xC0\xFF\x80", "\xC0\xFF\x80"},                 // ANSI bytes pass unchanged
  };
  for (const auto& [S, Expected] : Cases)
    EXPECT_EQ(CleanField(S), Expected) << S;
}

// The single pass must give exactly what the six replacements give one after the other.
TEST(CleanFieldTest, EqualsTheSixReplacementsInOrder) {
  auto ByReplacements = [](std::string S) {
    S = ReplaceAll(S, "\"", " ");
    S = ReplaceAll(S, "'", " ");
    S = ReplaceAll(S, "\n", "");
    S = ReplaceAll(S, "\r", "");
    S = ReplaceAll(S, "<", "");
    return ReplaceAll(S, ">", "");
  };
  std::mt19937 Random(42);
  const std::string Alphabet = "\"'\n\r<>a \0\xFF"s;
  for (int Round = 0; Round < 2000; ++Round) {
    std::string S(Random() % 40, ' ');
    for (char& C : S)
      C = Round % 2 ? Alphabet[Random() % Alphabet.size()] : static_cast<char>(Random());
    ASSERT_EQ(CleanField(S), ByReplacements(S));
  }
}

TEST(ExtensionTest, Cases) {
  const std::pair<std::string, std::string> Cases[] = {
      {"archive.tar.gz", "gz"},
      {"README", ""},
      {"name.", ""},
      {"a.b.", ""}, // a dot at the end, after an earlier one
      {".profile", "profile"},
      {"dir.old\\file", ""},
      {"a.b:c", ""},
      {"PHOTO.JPG", "JPG"},
      {"C:\\dir\\song.mp3", "mp3"},
      {"a.b\0c"s, "b\0c"s},                            // a zero byte is no delimiter
      {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.avi", "avi"}, // "Кино.avi" in UTF-8
      {"\xE3\x81\x82.\xE3\x81\x84", "\xE3\x81\x84"},   // "あ.い": non-ASCII after the dot
      {"\xE8\xA1\xA8\\x.txt", "txt"},                  // a backslash after a CJK character
      {"Tom &amp; Jerry.avi", "avi"},
  };
  for (const auto& [Name, Expected] : Cases)
    EXPECT_EQ(Extension(Name), Expected) << Name;
}

// Long names are looked through sixteen bytes at a time: the same result as a plain scan from the end, for
// delimiters at every place, across and at the edges of the sixteen-byte pieces.
TEST(ExtensionTest, LongNamesEqualAByteByByteScan) {
  const auto ByteByByte = [](std::string_view Name) {
    const auto At = Name.find_last_of(".\\:");
    return At != std::string_view::npos && Name[At] == '.' ? Name.substr(At + 1) : std::string_view();
  };
  std::mt19937 Random(3);
  const std::string Alphabet = "ab.\\:\xD0\x9A"s;
  for (int Round = 0; Round < 20000; ++Round) {
    std::string Name(Random() % 70, 'x');
    for (char& C : Name)
      C = Random() % 8 == 0 ? Alphabet[Random() % Alphabet.size()] : 'n';
    ASSERT_EQ(Extension(Name), ByteByByte(Name)) << Name;
  }
}

} // namespace
} // namespace tolvane
