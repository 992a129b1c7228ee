// AnsiToUtf8Test.cpp - decoding stored texts by code page: the Windows tables, bytes that start no
// character, every pair of the double-byte code pages.
#include "codepages/AnsiToUtf8.h"
#include "StrictUtf8.h"
#include "codepages/CodePages.h"
#include "codepages/Utf.h"
#include "errors/Exceptions.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

using namespace std::string_literals;

namespace tolvane {
namespace {

// The decoder of a code page, made from the system's table of it.
TAnsiToUtf8 Decoder(int CodePage) { return TAnsiToUtf8(CodePage, sys::TCodePageTable(CodePage)); }

struct TDecodeCase {
  int CodePage;
  std::string Stored, Utf8;
};

// Examples of every code page of the table: a code page added to it needs one here.
TEST(AnsiToUtf8Test, DecodesByCodePage) {
  const TDecodeCase Cases[] = {
      {1252, "", ""},
      {1252, "caf\xE9", "caf\xC3\xA9"},
      {1252, "\x80", "\xE2\x82\xAC"},                                             // euro sign
      {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // C1 controls in Windows' table
      {1252, "a\0b"s, "a\0b"s},               // a zero byte is a character, not an end
      {1251, "\xC0\xFF", "\xD0\x90\xD1\x8F"}, // А я
      {1251, "\xA8\xB8", "\xD0\x81\xD1\x91"}, // Ё ё
      {1251, "\x98", "\xC2\x98"},
      {1250, "\x8A\xB9", "\xC5\xA0\xC4\x85"},              // Š ą
      {1253, "\xC1", "\xCE\x91"},                          // Α
      {1254, "\xFE\xFD", "\xC5\x9F\xC4\xB1"},              // ş ı
      {1255, "\xE0\xC8", "\xD7\x90\xD6\xB8"},              // alef and qamats stay two characters
      {1256, "\xC7\x8D", "\xD8\xA7\xDA\x86"},              // ا چ
      {1257, "\xE0\xFB", "\xC4\x85\xC5\xAB"},              // ą ū
      {1258, "a\xD2", "a\xCC\x89"},                        // a and the hook above stay two characters
      {874, "\xA1", "\xE0\xB8\x81"},                       // ก
      {65001, "\xC3\xA9\xE2\x82", "\xC3\xA9\xEF\xBF\xBD"}, // é, and U+FFFD for a cut character
      {932, "\x82\xA0", "\xE3\x81\x82"},                   // あ
      {932, "\xB1", "\xEF\xBD\xB1"},                       // half-width ｱ
      {932, "\x82\xA0\0\x82\xA2"s, "\xE3\x81\x82\0\xE3\x81\x84"s},
      {936, "\xC4\xE3", "\xE4\xBD\xA0"}, // 你
      {936, "\x80", "\xE2\x82\xAC"},     // euro sign, a single byte
      {949, "\xB0\xA1", "\xEA\xB0\x80"}, // 가
      {950, "\xA4\xA4", "\xE4\xB8\xAD"}, // 中
      // Characters of the Windows tables that some systems' own tables lack: private-use characters for
      // single bytes, HEBREW POINT HOLAM HASER FOR VAV, and the user-defined ranges of the double-byte pages.
      {874, "\xDB\xFF", "\xEF\xA3\x81\xEF\xA3\x88"},                             // U+F8C1 U+F8C8
      {1253, "\xAA", "\xEF\xA3\xB9"},                                            // U+F8F9
      {1255, "\xCA", "\xD6\xBA"},                                                // U+05BA
      {1257, "\xA5", "\xEF\xA3\xBD"},                                            // U+F8FD
      {932, "\x80\xA0\xFD\xFF", "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB3"}, // U+0080 U+F8F0 U+F8F1 U+F8F3
      {932, "\xF0\x40", "\xEE\x80\x80"},                                         // U+E000
      {936, "\xAA\xA1\xFF", "\xEE\x80\x80\xEF\xA3\xB5"},                         // U+E000 U+F8F5
      {936, "\xA2\xAB", "\xEE\x9D\xA6"},                                         // U+E766, a place GBK leaves empty
      {949, "\xC9\xA1\x80", "\xEE\x80\x80\xC2\x80"},                             // U+E000 U+0080
      {950, "\x81\x40\xFE\xFE", "\xEE\xBA\xB8\xEE\x8C\x90"},                     // U+EEB8 U+E310
  };
  std::set<int> Covered;
  for (const auto& C : Cases) {
    EXPECT_EQ(Decoder(C.CodePage).Convert(C.Stored), C.Utf8) << "code page " << C.CodePage;
    Covered.insert(C.CodePage);
  }
  for (const codepages::TCodePage& Row : codepages::All)
    EXPECT_TRUE(Covered.contains(Row.Number)) << "no example of code page " << Row.Number;
}

std::string Utf8Of(std::initializer_list<char32_t> CodePoints) {
  std::string Text;
  for (const char32_t C : CodePoints)
    utf::AppendUtf8(C, Text);
  return Text;
}

// The ends of every range the rules treat apart, and the bytes just outside them: the C1 controls (0x80-0x9F)
// of the Windows tables, runs of their private-use characters, lead bytes, and second bytes that complete a
// character, complete none, or complete none and are ASCII. Every range of lead bytes of the table is here,
// its ends and the bytes just outside them.
TEST(AnsiToUtf8Test, EndsOfRanges) {
  struct TCase {
    int CodePage;
    std::string Stored;
    std::initializer_list<char32_t> Characters;
  };
  const TCase Cases[] = {
      {874, "\x80\x81\x9F\xA0", {0x20AC, 0x81, 0x9F, 0xA0}},
      {1255, "\x9F", {0x9F}},
      {1255, "\xD8\xD9\xDF\xE0", {0x05F4, 0xF88D, 0xF893, 0x05D0}},
      {874, "\xDA\xDB\xDE\xDF", {0x0E3A, 0xF8C1, 0xF8C4, 0x0E3F}},
      // 932: lead bytes 0x81-0x9F and 0xE0-0xFC; second bytes 0x40-0x7E and 0x80-0xFC
      {932, "\x80\xA0\xDF\xFD", {0x80, 0xF8F0, 0xFF9F, 0xF8F1}},
      {932, "\x81\x40\x9F\xFC\xE0\x40\xFC\x4B", {0x3000, 0x6ECC, 0x6F3E, 0x9ED1}},
      {932, "\x81\x7E\x81\x80", {0xD7, 0xF7}},
      {932, "\x81\x3F", {0xFFFD, '?'}},
      {932, "\x81\x7F", {0xFFFD, 0x7F}},
      {932, "\x9F\xFD", {0xFFFD}},
      {932, "\xFC\x4C", {0xFFFD, 'L'}},
      // 936: lead bytes 0x81-0xFE; second bytes 0x40-0x7E and 0x80-0xFE
      {936, "\x80\xFF", {0x20AC, 0xF8F5}},
      {936, "\x81\x40\x81\x80\xFE\xFE", {0x4E02, 0x4E90, 0xE4C5}},
      {936, "\x81\x3F\x81\x7F\xFE\xFF", {0xFFFD, '?', 0xFFFD, 0x7F, 0xFFFD}},
      // 949: second bytes 0x41-0x5A, 0x61-0x7A and 0x81-0xFE
      {949, "\x80\xFF", {0x80, 0xF8F7}},
      {949, "\x81\x41\xFE\xFE", {0xAC02, 0xE0BB}},
      {949, "\x81\x40\xFE\xA0", {0xFFFD, '@', 0xFFFD}},
      // 950: second bytes 0x40-0x7E and 0xA1-0xFE
      {950, "\x80\xFF", {0x80, 0xF8F8}},
      {950, "\x81\x40\xA1\x40\xF9\xFE", {0xEEB8, 0x3000, 0x2593}},
      {950, "\x81\x3F", {0xFFFD, '?'}},
      // The first and last pairs of the user-defined ranges, which Windows gives the private use area.
      {932, "\xF0\x40\xF9\xFC", {0xE000, 0xE757}},
      {936, "\xAA\xA1\xAF\xFE\xF8\xA1\xFE\xFE\xA1\x40\xA7\xA0", {0xE000, 0xE233, 0xE234, 0xE4C5, 0xE4C6, 0xE765}},
      {949, "\xC9\xA1\xC9\xFE\xFE\xA1\xFE\xFE", {0xE000, 0xE05D, 0xE05E, 0xE0BB}},
      {950, "\x81\x40\xA0\xFE\xFA\x40\xFE\xFE", {0xEEB8, 0xEEB7, 0xE000, 0xE310}},
  };
  std::map<int, std::set<int>> Bytes; // of each code page's cases
  for (const auto& C : Cases) {
    EXPECT_EQ(Decoder(C.CodePage).Convert(C.Stored), Utf8Of(C.Characters))
        << "code page " << C.CodePage << " " << testing::PrintToString(C.Stored);
    for (const char Byte : C.Stored)
      Bytes[C.CodePage].insert(static_cast<unsigned char>(Byte));
  }
  for (const codepages::TCodePage& Row : codepages::All)
    for (const codepages::TByteRange& Range : Row.Lead) {
      if (Range.First == 0)
        continue;
      for (const int Byte : {Range.First - 1, Range.First + 0, Range.Last + 0, Range.Last + 1}) {
        EXPECT_TRUE(Bytes[Row.Number].contains(Byte)) << "code page " << Row.Number << ": no case with " << Byte;
      }
    }
}

// Bytes that start no character: U+FFFD, and an ASCII byte after a lead byte is never swallowed.
TEST(AnsiToUtf8Test, BytesThatStartNoCharacter) {
  const std::string R = "\xEF\xBF\xBD"; // U+FFFD
  const TDecodeCase Cases[] = {
      {932, "a\x82", "a" + R},                       // a lead byte at the end of the text
      {932, "\x81\x20x", R + " x"},                  // a lead byte before an ASCII byte that completes nothing
      {932, "\x85\x40x", R + "@x"},                  // 0x85 0x40 could be a character, but is none
      {932, "\x85\xA0x", R + "x"},                   // a non-ASCII byte that completes nothing goes with it
      {932, "\x85\x81\x82\xA0", R + "\xE3\x81\x82"}, // ... even when it is a lead byte itself
      {949,
       "\xA2\xE8"
       "file.txt",
       R + "file.txt"},
      {949, "\x02\xA2\xE8", "\x02" + R},
      {949, "\xC9\x41", R + "A"}, // 0xB0 0x41 is a character, 0xC9 0x41 none
      {950, "\xA1\x30", R + "0"},
      {936,
       "\x81\x7F"
       ".txt",
       R + "\x7F.txt"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Decoder(C.CodePage).Convert(C.Stored), C.Utf8) << "code page " << C.CodePage;
}

// Every byte pair of each double-byte code page, followed by ASCII that no lead byte takes as its second
// byte, and every lead byte alone at the end: valid UTF-8, the ASCII text intact. Run under the sanitizers,
// this also shows that decoding never reads outside its input.
TEST(AnsiToUtf8Test, EveryPairOfTheDoubleByteCodePages) {
  const std::string Ascii = " 09.,;";
  for (const codepages::TCodePage& Row : codepages::All) {
    if (Row.Kind != codepages::TKind::DoubleByte)
      continue;
    const int CodePage = Row.Number;
    const TAnsiToUtf8 Converter = Decoder(CodePage);
    for (int First = 0; First < 256; ++First) {
      const std::string Alone(1, static_cast<char>(First));
      ASSERT_TRUE(test::IsStrictUtf8(Converter.Convert(Alone))) << CodePage << " " << First;
      for (int Second = 0; Second < 256; ++Second) {
        const std::string Stored = {static_cast<char>(First), static_cast<char>(Second)};
        const auto Text = std::make_unique<char[]>(Stored.size() + Ascii.size()); // exactly the bytes, no more
        std::memcpy(Text.get(), (Stored + Ascii).data(), Stored.size() + Ascii.size());
        const std::string Utf8 = Converter.Convert(std::string_view(Text.get(), Stored.size() + Ascii.size()));
        ASSERT_TRUE(test::IsStrictUtf8(Utf8) && Utf8.ends_with(Ascii) && Utf8.size() > Ascii.size())
            << CodePage << " " << First << " " << Second;
      }
    }
  }
}

// Every code page of the table decodes on this system, each of its kind.
TEST(AnsiToUtf8Test, EveryCodePageOfTheTable) {
  for (const codepages::TCodePage& Row : codepages::All)
    EXPECT_EQ(Decoder(Row.Number).IsMultiByte(), Row.Kind != codepages::TKind::SingleByte) << Row.Number;
}

// Code page 65001: UTF-8 as it is, and one U+FFFD for each longest start of a sequence that cannot be
// completed, at the ends of every range the rule treats apart.
TEST(AnsiToUtf8Test, Utf8CodePage) {
  const std::string R = "\xEF\xBF\xBD"; // U+FFFD
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"a\0\x7F"s, "a\0\x7F"s},
      {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},                                 // U+0080, U+07FF
      {"\xE0\xA0\x80\xEF\xBF\xBD", "\xE0\xA0\x80\xEF\xBF\xBD"},                 // U+0800, U+FFFD
      {"\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},                 // U+D7FF, U+E000
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBE\xEF\xBF\xBF"},                 // U+FFFE, U+FFFF: characters
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}, // U+10000, U+10FFFF
      {"\x80\xBF", R + R},                                                      // continuation bytes alone
      {"\xC0\x80\xC1\xBF", R + R + R + R},                                      // overlong: 0xC0 and 0xC1 start nothing
      {"\xE0\x9F\xBF", R + R + R},                                              // overlong three-byte form
      {"\xED\xA0\x80\xED\xBF\xBF", R + R + R + R + R + R},                      // surrogates
      {"\xF0\x8F\xBF\xBF", R + R + R + R},                                      // overlong four-byte form
      {"\xF4\x90\x80\x80", R + R + R + R},                                      // beyond U+10FFFF
      {"\xF5\x80\xF7\xF8\xFE\xFF", R + R + R + R + R + R},                      // bytes that start no sequence
      {"\xC3", R},                                                              // cut at the end of the text
      {"\xE2\x82", R},                                                          // one U+FFFD for the whole start
      {"\xF0\x9F\x98", R},
      {"\xE2\x82x\xE2\x82\xAC", R + "x\xE2\x82\xAC"}, // an ASCII byte ends it, kept
      {"\xF0\x9F\xC3\xA9", R + "\xC3\xA9"},           // a lead byte ends it, and starts anew
      {"\xE0\xA0\xE0\xA0\x80", R + "\xE0\xA0\x80"},
  };
  const TAnsiToUtf8 Converter = Decoder(65001);
  for (const auto& [Stored, Utf8] : Cases)
    EXPECT_EQ(Converter.Convert(Stored), Utf8) << testing::PrintToString(Stored);
}

// Every sequence of one to three bytes, then ASCII: strict UTF-8 out, the ASCII text intact, no more than three
// bytes out per byte in, and what was valid UTF-8 unchanged.
TEST(AnsiToUtf8Test, EverySequenceOfTheUtf8CodePage) {
  const TAnsiToUtf8 Converter = Decoder(65001);
  const std::string Ascii = " x.";
  for (int A = 0x80; A < 0x100; ++A)
    for (int B = 0; B < 0x100; ++B)
      for (const int C : {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE0, 0xF0, 0xFF}) {
        const std::string Stored = {static_cast<char>(A), static_cast<char>(B), static_cast<char>(C)};
        const std::string Utf8 = Converter.Convert(Stored + Ascii);
        ASSERT_TRUE(test::IsStrictUtf8(Utf8) && Utf8.ends_with(Ascii) &&
                    Utf8.size() <= 3 * (Stored.size() + Ascii.size()))
            << A << " " << B << " " << C;
        if (test::IsStrictUtf8(Stored)) {
          ASSERT_EQ(Utf8, Stored + Ascii);
        }
      }
}

// A table of the system that answers otherwise than Windows' do, for what the decoder makes of it: a byte it
// defines no character for, or gives a lone surrogate unit, is U+FFFD; one whose plain bytes are not themselves
// could not be copied sixteen at a time, and is refused.
class TOddTable final : public codepages::TCharacterTable {
public:
  TOddTable(int OddAscii = -1, int Character = -1) : FOddAscii(OddAscii), FCharacter(Character) {}
  bool Available() const override { return true; }
  int Character(std::string_view Bytes) const override {
    const auto Byte = static_cast<unsigned char>(Bytes[0]);
    if (Byte == 0xC0)
      return -1;
    if (Byte == 0xC1)
      return 0xDC00;
    return Byte == FOddAscii ? FCharacter : Byte;
  }

private:
  int FOddAscii, FCharacter;
};

TEST(AnsiToUtf8Test, WhatATableGivesThatIsNoCharacter) {
  EXPECT_EQ(TAnsiToUtf8(1252, TOddTable()).Convert("a\xC0\xC1\xE9"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
  // A plain byte given another character, of one byte or of more.
  for (const auto& [Byte, Character] : {std::pair{0x20, int{'?'}}, {int{'A'}, 0xE9}, {0x7E, 0x203E}})
    EXPECT_THROW(TAnsiToUtf8(1252, TOddTable(Byte, Character)), std::logic_error) << Byte;
}

TEST(AnsiToUtf8Test, CodePageTheSystemCannotDecodeIsAnError) {
  for (const int CodePage : {12345, 65000, 437}) {
    try {
      Decoder(CodePage);
      ADD_FAILURE() << CodePage << " decoded";
    } catch (const EEncodingError& E) {
      EXPECT_EQ(E.Message(), "Code page " + std::to_string(CodePage) + " is not available");
    }
  }
}

} // namespace
} // namespace tolvane
