// AnsiToUtf8Test.cpp - decoding stored texts by code page, and the whole preparation of a field.
#include "fieldtext/AnsiToUtf8.h"
#include "fieldtext/FieldPreparer.h"
#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;

namespace tolvane {
namespace {

struct TDecodeCase {
  int CodePage;
  std::string Stored, Utf8;
};

TEST(AnsiToUtf8Test, DecodesByCodePage) {
  const TDecodeCase Cases[] = {
      {1252, "", ""},
      {1252, "caf\xE9", "caf\xC3\xA9"},
      {1252, "\x80", "\xE2\x82\xAC"},                     // euro sign
      {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // undefined: same value
      {1252, "a\0b"s, "a\0b"s},                           // a zero byte is a character, not an end
      {1251, "\xC0\xFF", "\xD0\x90\xD1\x8F"},             // А я
      {1251, "\xA8\xB8", "\xD0\x81\xD1\x91"},             // Ё ё
      {1251, "\x98", "\xC2\x98"},                         // undefined in 1251
      {1253, "\xC1", "\xCE\x91"},                         // Α
      {1255, "\xE0\xC8", "\xD7\x90\xD6\xB8"},             // alef and qamats stay two characters
      {874, "\xA1", "\xE0\xB8\x81"},                      // ก
      {932, "\x82\xA0", "\xE3\x81\x82"},                  // あ
      {932, "\xB1", "\xEF\xBD\xB1"},                      // half-width ｱ
      {932, "\x82\xA0\0\x82\xA2"s, "\xE3\x81\x82\0\xE3\x81\x84"s},
      {936, "\xC4\xE3", "\xE4\xBD\xA0"},                  // 你
      {949, "\xB0\xA1", "\xEA\xB0\x80"},                  // 가
      {950, "\xA4\xA4", "\xE4\xB8\xAD"},                  // 中
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TAnsiToUtf8(C.CodePage).Convert(C.Stored), C.Utf8) << "code page " << C.CodePage;
  // What a double-byte code page makes of bytes that start no valid character is the system decoder's
  // choice: see PosixSystemTest.cpp and WindowsSystemTest.cpp.
}

TEST(AnsiToUtf8Test, SingleAndDoubleByteCodePages) {
  for (const int CodePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
    EXPECT_TRUE(TAnsiToUtf8(CodePage).IsSingleByte()) << CodePage;
  for (const int CodePage : {932, 936, 949, 950})
    EXPECT_FALSE(TAnsiToUtf8(CodePage).IsSingleByte()) << CodePage;
}

TEST(AnsiToUtf8Test, UnknownCodePageDecodesNothing) {
  EXPECT_EQ(TAnsiToUtf8(12345).Convert("abc\xE9"), "");
}

TEST(FieldPreparerTest, Examples) {
  const TDecodeCase Cases[] = {
      {1252, "Tom & Jerry.avi", "Tom &amp; Jerry.avi"},
      {1252, "a<b>c", "abc"},
      {1252, "\"x\" 'y'", " x   y "},
      {1252, "bell\x07tab\tnul\0."s, "belltab\tnul."},
      {1251, "\xCA\xE8\xED\xEE & \xC2\xE8\xED\xEE", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE &amp; "
                                                    "\xD0\x92\xD0\xB8\xD0\xBD\xD0\xBE"},
      {932, "\x82\xA0&<\x82\xA2>", "\xE3\x81\x82&amp;\xE3\x81\x84"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TFieldPreparer(C.CodePage).Prepare(C.Stored), C.Utf8) << "code page " << C.CodePage;
}

// Whatever way the preparer takes, it gives XmlText(UTF-8(CleanField(text))).
TEST(FieldPreparerTest, EqualsCleanThenConvertThenEscape) {
  std::mt19937 Random(7);
  for (const int CodePage : {1251, 1252, 1255, 932}) {
    const TAnsiToUtf8 Converter(CodePage);
    const TFieldPreparer Preparer(CodePage);
    std::string Out = "left over from an earlier call";
    for (int Round = 0; Round < 3000; ++Round) {
      // Any bytes; or long runs of plain ASCII with the odd byte that is not, at every place in a word.
      const std::string Odd = "\"&'<>\x7F\x1F\x00\x80\xC0\xFF\n"s;
      std::string Stored(Round == 0 ? 255 : Random() % 256, ' ');
      for (char& C : Stored)
        C = Round % 2 ? static_cast<char>(Random())
                      : Random() % 16 ? static_cast<char>(0x20 + Random() % 0x5F) : Odd[Random() % Odd.size()];
      Preparer.Prepare(Stored, Out);
      ASSERT_EQ(Out, XmlText(Converter.Convert(CleanField(Stored)))) << "code page " << CodePage;
    }
  }
}

} // namespace
} // namespace tolvane
