// CodePageTable.h - the code pages Tolvane reads stored texts in: one row each.
//
// What the program and its tests know of a code page without asking the system is in its row. The code reads
// the table (CodePages.cpp, and the POSIX layer for the names of the C library's converters); the unit tests,
// the fuzzers and the scripts iterate it (Python reads the rows through tools/codepages.py). Adding a code page
// is adding its row and the system's characters for it; a test with a case of its own for each code page fails
// until it has one for the new code page too.
#pragma once

#include <string_view>

namespace tolvane::sys {

enum class TCodePageKind {
  SingleByte, // every byte is one character
  DoubleByte, // a lead byte and the byte after it make one character
  Utf8,       // UTF-8: decoded by rule, with nothing of the system
};

// Lead bytes First to Last of a double-byte code page.
struct TByteRange {
  unsigned char First = 0, Last = 0;
};

struct TCodePage {
  int Number;
  TCodePageKind Kind;
  TByteRange Lead[2];         // where the lead bytes lie, as Windows' tables have them; none in other kinds
  std::string_view Script;    // the script (ISO 15924) whose languages Windows gives it: those of Latin
                              // script, but for the languages named below, take 1252
  std::string_view Languages; // languages of Latin script Windows gives it rather than 1252, blank-separated
  std::string_view Converter; // the C library's (iconv's) name of the code page; empty for UTF-8
  std::string_view Charsets;  // its names in a locale's charset part besides CPnnn and WINDOWS-nnn, blank-separated
  std::string_view Locale;    // a locale whose ANSI code page it is, for the tests
};

// One row per line, in this form (tools/codepages.py reads them). A script no row names gives UTF-8.
// clang-format off
inline constexpr TCodePage CodePages[] = {
    {874,   TCodePageKind::SingleByte, {},                           "Thai", "",                                "CP874",  "",               "th_TH"},
    {1250,  TCodePageKind::SingleByte, {},                           "",     "bs cs hr hu pl ro sk sl sq sr tk", "CP1250", "",               "pl_PL"},
    {1251,  TCodePageKind::SingleByte, {},                           "Cyrl", "",                                "CP1251", "",               "ru_RU"},
    {1252,  TCodePageKind::SingleByte, {},                           "Latn", "",                                "CP1252", "",               "en_US"},
    {1253,  TCodePageKind::SingleByte, {},                           "Grek", "",                                "CP1253", "",               "el_GR"},
    {1254,  TCodePageKind::SingleByte, {},                           "",     "az tr uz",                        "CP1254", "",               "tr_TR"},
    {1255,  TCodePageKind::SingleByte, {},                           "Hebr", "",                                "CP1255", "",               "he_IL"},
    {1256,  TCodePageKind::SingleByte, {},                           "Arab", "",                                "CP1256", "",               "ar_EG"},
    {1257,  TCodePageKind::SingleByte, {},                           "",     "et lt lv",                        "CP1257", "",               "lt_LT"},
    {1258,  TCodePageKind::SingleByte, {},                           "",     "vi",                              "CP1258", "",               "vi_VN"},
    {932,   TCodePageKind::DoubleByte, {{0x81, 0x9F}, {0xE0, 0xFC}}, "Jpan", "",                                "CP932",  "SJIS SHIFT_JIS", "ja_JP"},
    {936,   TCodePageKind::DoubleByte, {{0x81, 0xFE}},               "Hans", "",                                "CP936",  "GBK",            "zh_CN"},
    {949,   TCodePageKind::DoubleByte, {{0x81, 0xFE}},               "Kore", "",                                "CP949",  "",               "ko_KR"},
    {950,   TCodePageKind::DoubleByte, {{0x81, 0xFE}},               "Hant", "",                                "CP950",  "BIG5",           "zh_TW"},
    {65001, TCodePageKind::Utf8,       {},                           "",     "",                                "",       "",               "hi_IN"},
};
// clang-format on

// The row of a code page; null for a code page Tolvane does not read.
constexpr const TCodePage* FindCodePage(int Number) {
  for (const TCodePage& Row : CodePages)
    if (Row.Number == Number)
      return &Row;
  return nullptr;
}

} // namespace tolvane::sys
