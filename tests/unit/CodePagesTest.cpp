// CodePagesTest.cpp - lead bytes of the double-byte code pages, and the code page of a locale name.
#include "platform/CodePages.h"

#include <gtest/gtest.h>

namespace tolvane::sys {
namespace {

TEST(CodePagesTest, LeadByteRanges) {
  // code page, first and last lead byte of each range
  const std::pair<int, std::vector<std::pair<int, int>>> Cases[] = {
      {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
      {936, {{0x81, 0xFE}}},
      {949, {{0x81, 0xFE}}},
      {950, {{0x81, 0xFE}}},
      {1252, {}},
      {874, {}},
  };
  for (const auto& [CodePage, Ranges] : Cases) {
    EXPECT_EQ(IsDoubleByteCodePage(CodePage), !Ranges.empty());
    for (int Byte = 0; Byte < 256; ++Byte) {
      bool Lead = false;
      for (const auto& [First, Last] : Ranges)
        Lead = Lead || (Byte >= First && Byte <= Last);
      EXPECT_EQ(IsLeadByte(CodePage, static_cast<unsigned char>(Byte)), Lead) << CodePage << " " << Byte;
    }
  }
}

TEST(CodePageOfLocaleTest, Cases) {
  // clang-format off: rows grouped by what they show
  const std::pair<const char*, int> Cases[] = {
      {"C", 1252},
      {"POSIX", 1252},
      {"C.UTF-8", 1252},
      {"en_US.UTF-8", 1252},
      {"de_DE@euro", 1252},
      {"xx_YY", 1252},
      {"", 1252},
      {"ru_RU.UTF-8", 1251},
      {"ru", 1251},
      {"uk_UA", 1251},
      {"be_BY", 1251},
      {"bg_BG.UTF-8", 1251},
      {"mk_MK", 1251},
      {"kk_KZ.UTF-8", 1251},
      {"ky_KG", 1251},
      {"tt_RU", 1251},
      {"tt_RU@iqtelif", 1251},
      {"mn_MN", 1251},
      {"ba_RU", 1251},
      {"sah_RU", 1251},
      {"tg_TJ", 1251},
      {"be_BY@latin", 1251},
      {"pl_PL.UTF-8", 1250},
      {"cs_CZ", 1250},
      {"sk_SK", 1250},
      {"hu_HU", 1250},
      {"sl_SI", 1250},
      {"hr_HR", 1250},
      {"bs_BA", 1250},
      {"ro_RO", 1250},
      {"sq_AL", 1250},
      {"tk_TM", 1250},
      {"el_GR.UTF-8", 1253},
      {"tr_TR.UTF-8", 1254},
      {"he_IL.UTF-8", 1255},
      {"yi_US", 1255},
      {"ar_EG.UTF-8", 1256},
      {"fa_IR", 1256},
      {"ur_PK", 1256},
      {"ug_CN", 1256},
      {"lt_LT.UTF-8", 1257},
      {"lv_LV", 1257},
      {"et_EE", 1257},
      {"vi_VN.UTF-8", 1258},
      {"th_TH.UTF-8", 874},
      {"ja_JP.UTF-8", 932},
      {"ko_KR.UTF-8", 949},
      {"ko_KP", 949},
      // Chinese: traditional characters in Taiwan, Hong Kong and Macao, or where the script says so.
      {"zh_CN.UTF-8", 936},
      {"zh_SG", 936},
      {"zh", 936},
      {"zh_TW.UTF-8", 950},
      {"zh_HK", 950},
      {"zh_MO", 950},
      {"zh-Hant", 950},
      {"zh-Hans-HK", 936},
      // Scripts: from the modifier, a BCP 47 script subtag, or the territory; otherwise the language's own.
      {"sr_RS", 1251},
      {"sr_ME", 1251},
      {"sr_RS@latin", 1250},
      {"sr-Latn-RS", 1250},
      {"sr-Cyrl-RS", 1251},
      {"uz_UZ", 1254},
      {"uz_UZ@cyrillic", 1251},
      {"uz-Cyrl", 1251},
      {"uz_AF", 1252},
      {"az_AZ", 1254},
      {"az-Cyrl-AZ", 1251},
      {"bs-Cyrl-BA", 1251},
      {"pa_PK", 1256},
      {"pa_IN", 1252},
      {"mn_CN", 1252},
      {"sd_IN", 1256},
      {"sd_IN@devanagari", 1252},
      // BCP 47 tags read like the C library's names.
      {"ru-RU", 1251},
      {"pl-PL", 1250},
      {"zh-TW", 950},
      {"ja-JP", 932},
      // A charset naming a Windows ANSI code page is taken as given, whatever the language.
      {"en_US.CP1251", 1251},
      {"en_US.cp1250", 1250},
      {"de_DE.WINDOWS-1257", 1257},
      {"ru_RU.windows-1252", 1252},
      {"ja_JP.SJIS", 932},
      {"en_US.CP932", 932},
      {"zh_CN.GBK", 936},
      {"zh_TW.BIG5", 950},
      {"en.CP949", 949},
      {"en.CP874", 874},
      {"en_US.CP1251@euro", 1251},
      // Other charsets leave it to the language.
      {"ru_RU.CP866", 1251},
      {"ru_RU.KOI8-R", 1251},
      {"en_US.CP1259", 1252},
      {"ru_RU.CP", 1251},
  };
  // clang-format on
  for (const auto& [Locale, CodePage] : Cases)
    EXPECT_EQ(CodePageOfLocale(Locale), CodePage) << Locale;
}

} // namespace
} // namespace tolvane::sys
