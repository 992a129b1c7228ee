// FieldPreparerTest.cpp - the whole preparation of a field: cleaning, decoding, XML escaping.
#include "fieldtext/FieldPreparer.h"
#include "codepages/CodePages.h"
#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;

namespace tolvane {
namespace {

struct TPrepareCase {
  int CodePage;
  std::string Stored, Utf8;
};

TEST(FieldPreparerTest, Examples) {
  const TPrepareCase Cases[] = {
      {1252, "Tom & Jerry.avi", "Tom &amp; Jerry.avi"},
      {1252, "a<b>c", "abc"},
      {1252, "\"x\" 'y'", " x   y "},
      {1252, "bell\x07tab\tnul\0."s, "belltab\tnul."},
      {1251, "\xCA\xE8\xED\xEE & \xC2\xE8\xED\xEE",
       "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE &amp; "
       "\xD0\x92\xD0\xB8\xD0\xBD\xD0\xBE"},
      {932, "\x82\xA0&<\x82\xA2>", "\xE3\x81\x82&amp;\xE3\x81\x84"},
      // UTF-8: cleaning comes first, and can complete a sequence; U+FFFE and U+FFFF are not XML characters.
      {65001, "\xC3<\xA9 & \xEF\xBF\xBF\xEF\xBF\xBE\xEF\xBF\xBD", "\xC3\xA9 &amp; \xEF\xBF\xBD"},
      {65001, "\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC\xEF\xBF\xBD"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TFieldPreparer(C.CodePage).Prepare(C.Stored), C.Utf8) << "code page " << C.CodePage;
}

// Whatever way the preparer takes, it gives XmlText(UTF-8(CleanField(text))), in every code page.
TEST(FieldPreparerTest, EqualsCleanThenConvertThenEscape) {
  std::mt19937 Random(7);
  for (const codepages::TCodePage& Row : codepages::All) {
    const int CodePage = Row.Number;
    const TFieldPreparer Preparer(CodePage);
    const TAnsiToUtf8& Converter = Preparer.Converter();
    std::string Out = "left over from an earlier call";
    for (int Round = 0; Round < 3000; ++Round) {
      // Any bytes; or long runs of plain ASCII with the odd byte that is not, at every place in a word.
      const std::string Odd = "\"&'<>\x7F\x1F\x00\x80\xC0\xFF\n\xEF\xBF"s;
      // The longest stored text, and one longer than any field holds.
      std::string Stored(Round == 0 ? 255 : Round == 1 ? 600 : Random() % 256, ' ');
      for (char& C : Stored)
        C = Round % 2       ? static_cast<char>(Random())
            : Random() % 16 ? static_cast<char>(0x20 + Random() % 0x5F)
                            : Odd[Random() % Odd.size()];
      Preparer.Prepare(Stored, Out);
      ASSERT_EQ(Out, XmlText(Converter.Convert(CleanField(Stored)))) << "code page " << CodePage;
    }
  }
}

} // namespace
} // namespace tolvane
