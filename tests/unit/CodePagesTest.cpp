// CodePagesTest.cpp - the code page of a locale name: cases of every kind, every row of the code pages' table
// in every form a locale name gives it, and every locale name of Debian's locales package.
#include "codepages/CodePages.h"
#include "DataFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tolvane::codepages {
namespace {

TEST(CodePageOfLocaleTest, Cases) {
  // clang-format off: rows grouped by what they show
  const std::pair<const char*, int> Cases[] = {
      // Names that Debian's list (LocaleCodePages.txt, below) does not hold: the C library's own, one of no
      // language known, none, a language alone, and territories and charsets that list leaves out.
      {"C", 1252},
      {"POSIX", 1252},
      {"xx_YY", 1252},
      {"", 1252},
      {"ru", 1251},
      {"ba_RU", 1251},
      {"vi_VN.UTF-8", 1258},
      {"ko_KP", 949},
      {"hi_IN.UTF-8", 65001},
      {"zh", 936},
      {"zh_MO", 950},
      {"yue", 950},
      {"yue_SG", 936},
      {"mn_CN", 65001},
      // Languages Debian has no locale for, by the script they are written in: Arabic, or one of no ANSI code
      // page (Chakma, Yi, N'Ko, Tifinagh, Vai).
      {"lrc_IR", 1256},
      {"mzn_IR", 1256},
      {"prs_AF", 1256},
      {"ccp_BD", 65001},
      {"ii_CN", 65001},
      {"nqo_GN", 65001},
      {"shi_MA", 65001},
      {"zgh_MA", 65001},
      {"vai_LR", 65001},
      // Kurdish: Windows' is Central Kurdish in Arabic script; Kurmanji of Turkey is in Latin script, whose
      // letters (ş, ç, ê, î, û) 1254 holds; a script subtag decides over the territory.
      {"ku", 1256},
      {"ku-Arab-IQ", 1256},
      {"ku-Latn", 1254},
      {"ku-Arab-TR", 1256},
      // Scripts named by a BCP 47 subtag, over the territory and over the language's usual one.
      {"zh-Hant", 950},
      {"zh-Hans-HK", 936},
      {"yue-CN", 936},
      {"sr-Latn-RS", 1250},
      {"sr-Cyrl-RS", 1251},
      {"uz-Cyrl", 1251},
      {"uz_AF", 1256},
      {"az-Cyrl-AZ", 1251},
      {"bs-Cyrl-BA", 1251},
      {"pa-Arab", 1256},
      {"mn-Mong-MN", 65001},
      {"ja-Latn", 1252},
      // Latin letters of languages Windows has no Latin locale for: the code page that holds them.
      {"be-Latn-BY", 1250},
      {"tt-Latn", 1254},
      {"kk-Latn", 1254},
      // A script no row names gives UTF-8; subtags of other characters are no script and no territory.
      {"de-Qaaa", 65001},
      {"zh-Han~", 936},
      {"zh-Hant-4a9", 950},
      {"ru-R5", 1251},
      // Case does not matter in any part of a name.
      {"RU_ru", 1251},
      {"ZH_tw", 950},
      {"zh-tw", 950},
      {"zh-hant", 950},
      {"SR-LATN-RS", 1250},
      {"sr_RS@Latin", 1250},
      {"uz_UZ@CYRILLIC", 1251},
      {"SD_in@Devanagari", 65001},
      // BCP 47 tags read like the C library's names; extensions, private use and variants do not count.
      {"ru-RU", 1251},
      {"pl-PL", 1250},
      {"zh-TW", 950},
      {"ja-JP", 932},
      {"zh-TW-u-nu-hanidec", 950},
      {"zh-u-rg-twzzzz", 936},
      {"zh-Hant-TW-x-cn", 950},
      {"en-t-ru", 1252},
      {"en-x-ru-cyrl", 1252},
      {"sr-Latn-RS-u-ca-gregory", 1250},
      {"uz-u-sd-af", 1254},
      // ... also where the subtag after the singleton would decide otherwise.
      {"zh-x-tw", 936},
      {"zh-u-tw", 936},
      {"uz-u-af", 1254},
      {"ku-x-tr", 1256},
      {"sr-x-latn", 1251},
      {"en-x-ru", 1252},
      {"ca-ES-valencia", 1252},
      {"sl-rozaj-biske", 1250},
      {"zh-yue-HK", 950},
      {"es-419", 1252},
      // A charset naming a Windows ANSI code page, or UTF-8 by number, is taken as given, whatever the language.
      {"en_US.CP1251", 1251},
      {"en_US.cp1250", 1250},
      {"de_DE.WINDOWS-1257", 1257},
      {"ru_RU.windows-1252", 1252},
      {"ja_JP.SJIS", 932},
      {"en_US.CP932", 932},
      {"zh_TW.BIG5", 950},
      // ... with a language of another code page, in any case.
      {"en_US.SJIS", 932},
      {"ru_RU.gbk", 936},
      {"de_DE.Big5", 950},
      {"en.SHIFT_JIS", 932},
      {"ko_KR.shift_jis", 932},
      {"hi_IN.WINDOWS-1251", 1251},
      {"en.CP949", 949},
      {"en.CP874", 874},
      {"en_US.CP1251@euro", 1251},
      {"ru_RU.CP65001", 65001},
      {"hi_IN.CP1252", 1252},
      // Other charsets leave it to the language: a number of another code page, or none.
      {"ru_RU.CP12a1", 1251},
      {"ru_RU.CP1-21", 1251},
      {"ru_RU.CP866", 1251},
      {"en_US.CP1259", 1252},
      {"ru_RU.CP", 1251},
      {"ru_RU.CP165001", 1251},
  };
  // clang-format on
  for (const auto& [Locale, CodePage] : Cases)
    EXPECT_EQ(OfLocale(Locale), CodePage) << Locale;
}

// Lead bytes are those of the double-byte code pages' rows, at the ends of their ranges; no other code page has any.
TEST(CodePageOfLocaleTest, LeadBytes) {
  const std::tuple<int, unsigned char, bool> Cases[] = {
      {932, 0x80, false}, {932, 0x81, true},   {932, 0x9F, true},    {932, 0xA0, false},   {932, 0xDF, false},
      {932, 0xE0, true},  {932, 0xFC, true},   {932, 0xFD, false},   {936, 0x81, true},    {936, 0xFE, true},
      {936, 0xFF, false}, {1252, 0x81, false}, {65001, 0xC3, false}, {12345, 0x81, false},
  };
  for (const auto& [CodePage, Byte, Lead] : Cases)
    EXPECT_EQ(IsLeadByte(CodePage, Byte), Lead) << CodePage << " " << int{Byte};
}

// Every name of each code page of the table as a charset part, in every case, with the language of another code
// page: the charset decides.
TEST(CodePageOfLocaleTest, EveryCharsetNameOfTheTable) {
  std::size_t Index = 0;
  for (const TCodePage& Row : All) {
    const std::string_view Other = All[++Index % std::size(All)].Locale;
    std::vector<std::string> Names = {"CP" + std::to_string(Row.Number), "WINDOWS-" + std::to_string(Row.Number)};
    for (std::string_view Rest = Row.Charsets; !Rest.empty();) {
      const auto Blank = Rest.find(' ');
      Names.emplace_back(Rest.substr(0, Blank));
      Rest = Blank == std::string_view::npos ? std::string_view() : Rest.substr(Blank + 1);
    }
    for (const std::string& Name : Names) {
      std::string Lower = Name, Mixed = Name;
      for (std::size_t I = 0; I < Name.size(); ++I) {
        Lower[I] = static_cast<char>(std::tolower(static_cast<unsigned char>(Name[I])));
        Mixed[I] = I % 2 ? Lower[I] : Name[I];
      }
      for (const std::string& Charset : {Name, Lower, Mixed})
        EXPECT_EQ(OfLocale(std::string(Other) + "." + Charset), Row.Number) << Other << "." << Charset;
    }
  }
}

// Every language of the table - those Debian has no locale for too - alone, with a territory that changes
// nothing, as a BCP 47 tag, in capitals, in Latin script and in the script each territory or modifier of the
// table names: each name gives the code page of the language in the script it names (OfLanguage, whose
// choices the cases above state).
TEST(CodePageOfLocaleTest, EveryLanguageOfTheTable) {
  for (const TLanguage& Row : Languages) {
    const std::string Code(Row.Code);
    std::string Upper = Code;
    for (char& C : Upper)
      C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    const int Usual = OfLanguage(Row.Code, Row.Script);
    for (const std::string& Name : {Code, Code + "_ZZ", Code + "_ZZ.UTF-8", Code + "-ZZ", Upper + "_ZZ"})
      EXPECT_EQ(OfLocale(Name), Usual) << Name;
    EXPECT_EQ(OfLocale(Code + "-Latn"), OfLanguage(Row.Code, "Latn")) << Code;
    for (const TTerritory& Territory : Territories)
      if (Territory.Who == Row.Code || Territory.Who == Row.Script) {
        const std::string Name = Code + "_" + std::string(Territory.Territory);
        EXPECT_EQ(OfLocale(Name), OfLanguage(Row.Code, Territory.Script)) << Name;
      }
    for (const TModifier& Modifier : Modifiers) {
      const std::string Name = Code + "_ZZ@" + std::string(Modifier.Name);
      EXPECT_EQ(OfLocale(Name), OfLanguage(Row.Code, Modifier.Script)) << Name;
    }
  }
}

// The names of Debian's locales package with the code page each must give (LocaleCodePages.txt beside this
// file; TOLVANE_LOCALE_TABLE names it). A line that is neither a comment nor "name code-page" fails the test.
std::map<std::string, int> ExpectedCodePages() {
  std::map<std::string, int> Table;
  ReadDataFile(TOLVANE_LOCALE_TABLE, [&Table](std::istringstream& Fields) {
    std::string Name, Rest;
    int CodePage = 0;
    return Fields >> Name >> CodePage && !(Fields >> Rest) && Table.emplace(Name, CodePage).second;
  });
  return Table;
}

TEST(CodePageOfLocaleTest, EveryDebianLocale) {
  const std::map<std::string, int> Expected = ExpectedCodePages();
  EXPECT_GT(Expected.size(), 400u);
  for (const auto& [Name, CodePage] : Expected)
    EXPECT_EQ(OfLocale(Name), CodePage) << Name;

  // Every locale this machine's C library offers has its line, so that a new one cannot slip by.
  std::ifstream Supported("/usr/share/i18n/SUPPORTED");
  if (!Supported) {
    GTEST_SKIP() << "no /usr/share/i18n/SUPPORTED here: the committed table alone was checked";
  }
  std::string Line;
  while (std::getline(Supported, Line)) {
    std::istringstream Fields(Line);
    std::string Name;
    if (Fields >> Name && Name[0] != '#') {
      EXPECT_TRUE(Expected.contains(Name)) << Name << " of /usr/share/i18n/SUPPORTED is missing from the table";
    }
  }
}

} // namespace
} // namespace tolvane::codepages
