// PortableTextTest.cpp - command-line splitting, locale code pages, lexical paths, system texts.
#include "platform/Exceptions.h"
#include "platform/PortableText.h"

#include <gtest/gtest.h>

namespace tolvane::sys {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLineTest, Cases) {
  const std::pair<std::string, Args> Cases[] = {
      {"Tolvane.exe", {"Tolvane.exe"}},
      {"Tolvane.exe db.dat", {"Tolvane.exe", "db.dat"}},
      {"  Tolvane.exe \t db.dat  extra ", {"Tolvane.exe", "db.dat", "extra"}},
      {"Tolvane.exe \"C:\\My Shares\\db.dat\"", {"Tolvane.exe", "C:\\My Shares\\db.dat"}},
      {"Tolvane.exe a\"b c\"d", {"Tolvane.exe", "ab cd"}},       // quotes open and close stretches
      {"Tolvane.exe \"\" db.dat", {"Tolvane.exe", "db.dat"}},    // an empty argument is not counted
      {"Tolvane.exe \"\"\"\" db.dat", {"Tolvane.exe", "db.dat"}},
      {"Tolvane.exe C:\\dir\\\" x\"", {"Tolvane.exe", "C:\\dir\\ x"}}, // no backslash escapes
      {"Tolvane.exe \"unterminated stretch", {"Tolvane.exe", "unterminated stretch"}},
      {"Tolvane.exe\x01" "a\x1F" "b\x20" "c\x21", {"Tolvane.exe", "a", "b", "c\x21"}}, // 0x01-0x20 split
      {"Tolvane.exe \xC0\xFF", {"Tolvane.exe", "\xC0\xFF"}},
      {"", {}},
  };
  for (const auto& [Line, Expected] : Cases)
    EXPECT_EQ(SplitCommandLine(Line), Expected) << Line;
}

TEST(CodePageOfLocaleTest, Cases) {
  const std::pair<const char*, int> Cases[] = {
      {"C", 1252},           {"POSIX", 1252},          {"en_US.UTF-8", 1252},   {"de_DE@euro", 1252},
      {"ru_RU.UTF-8", 1251}, {"ru", 1251},             {"uk_UA", 1251},         {"sr_RS@latin", 1251},
      {"kk_KZ.UTF-8", 1251}, {"pl_PL.UTF-8", 1250},    {"cs_CZ", 1250},         {"sq_AL", 1250},
      {"el_GR.UTF-8", 1253}, {"tr_TR.UTF-8", 1254},    {"az_AZ", 1254},         {"he_IL.UTF-8", 1255},
      {"yi_US", 1255},       {"ar_EG.UTF-8", 1256},    {"fa_IR", 1256},         {"lt_LT.UTF-8", 1257},
      {"et_EE", 1257},       {"vi_VN.UTF-8", 1258},    {"th_TH.UTF-8", 874},    {"ja_JP.UTF-8", 932},
      {"ko_KR.UTF-8", 949},  {"zh_CN.UTF-8", 936},     {"zh_SG", 936},          {"zh_TW.UTF-8", 950},
      {"zh_HK", 950},        {"zh_MO", 950},           {"zh", 1252},            {"xx_YY", 1252},
      // A charset naming a Windows ANSI code page is taken as given, whatever the language.
      {"en_US.CP1251", 1251}, {"en_US.cp1250", 1250},  {"de_DE.WINDOWS-1257", 1257}, {"ru_RU.windows-1252", 1252},
      {"ja_JP.SJIS", 932},   {"en_US.CP932", 932},     {"zh_CN.GBK", 936},      {"zh_TW.BIG5", 950},
      {"en.CP949", 949},     {"en.CP874", 874},        {"ru_RU.CP866", 1251},   {"ru_RU.KOI8-R", 1251},
      {"en_US.CP1259", 1252}, {"ru_RU.CP", 1251},
  };
  for (const auto& [Locale, CodePage] : Cases)
    EXPECT_EQ(CodePageOfLocale(Locale), CodePage) << Locale;
}

TEST(LexicalAbsolutePathTest, Cases) {
  const std::tuple<const char*, const char*, const char*> Cases[] = {
      {"db.dat", "/home/u", "/home/u/db.dat"},
      {"./a/./b/../db.dat", "/home/u", "/home/u/a/db.dat"},
      {"../../../db.dat", "/home/u", "/db.dat"},
      {"/x//y/./z/..", "/home/u", "/x/y"},
      {"/..", "/home/u", "/"},
      {"dir/", "/", "/dir"},
  };
  for (const auto& [Path, Directory, Expected] : Cases)
    EXPECT_EQ(LexicalAbsolutePath(Path, Directory), Expected) << Path;
}

TEST(TrimSystemTextTest, Cases) {
  const std::pair<std::string, std::string> Cases[] = {
      {"No such file or directory", "No such file or directory"},
      {"The process cannot access the file.\r\n", "The process cannot access the file"},
      {"Ends in dots... \t", "Ends in dots"},
      {"1.5 is kept", "1.5 is kept"},
      {" .\n", ""},
      {"", ""},
  };
  for (const auto& [Text, Expected] : Cases)
    EXPECT_EQ(TrimSystemText(Text), Expected);
}

TEST(InOutErrorMessageTest, Cases) {
  const std::pair<int, const char*> Cases[] = {
      {2, "File not found"},      {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"},  {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {105, "I/O error 105"}, {232, "I/O error 232"}, {1117, "I/O error 1117"},
  };
  for (const auto& [Code, Message] : Cases)
    EXPECT_EQ(InOutErrorMessage(Code), Message);
}

} // namespace
} // namespace tolvane::sys
