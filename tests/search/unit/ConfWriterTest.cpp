// ConfWriterTest.cpp - the Sphinx configuration that tolvane-search writes for share databases, read back by the
// server's own readers: the settings of each database's index by its script, the parts of whole records each
// source reads, the names, locales and paths it takes or refuses, and the shell's quoting of them.
#include "search/ConfWriter.h"
#include "search/ServerConfig.h"
#include "search/SphinxConfig.h"

#include <gtest/gtest.h>

namespace tolvane::search {
namespace {

// The expected rows put the end of part k at Records * k / Parts, rounded down: 10 records in 3
// parts have ends at 3, 6 and 10, so the counts are 3, 3 and 4. With 2 records in 4 parts the ends
// are 0, 1, 1 and 2, which leaves the first and third part empty.
TEST(ConfWriter, PartsOfWholeRecordsFollowOneAnother) {
  const struct {
    std::int64_t Records;
    int Parts;
    std::vector<std::pair<std::int64_t, std::int64_t>> Ranges; // first, count
  } Cases[] = {
      {10, 3, {{0, 3}, {3, 3}, {6, 4}}}, // not a multiple: the last takes the rest
      {9, 3, {{0, 3}, {3, 3}, {6, 3}}},
      {2, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, // fewer records than parts
      {0, 3, {{0, 0}, {0, 0}, {0, 0}}},         // an empty database
      {7, 1, {{0, 7}}},                         // one part
      {1000000007, 2, {{0, 500000003}, {500000003, 500000004}}},
  };
  for (const auto& Case : Cases) {
    std::vector<std::pair<std::int64_t, std::int64_t>> Ranges;
    // Parts are numbered from 1, so the first range is that of part 1.
    for (int Part = 1; Part <= Case.Parts; ++Part) {
      const TPartRange Range = PartRange(Case.Records, Case.Parts, Part);
      Ranges.emplace_back(Range.First, Range.Count);
    }
    // Comparing whole lists shows a gap, an overlap or a lost record between neighbouring parts,
    // not just a wrong count.
    EXPECT_EQ(Ranges, Case.Ranges) << Case.Records << " in " << Case.Parts;
  }
}

TEST(ConfWriter, WhatItRefuses) {
  // An empty result means accepted; a refusal is some text, whose wording is left open here.
  for (const char* Name : {"office", "Shares_2", "_x", "a1"})
    EXPECT_EQ(RefusedName(Name), "") << Name;
  // The last two are well-formed names, but the written configuration already has index sections
  // called that: its templates.
  for (const char* Name : {"", "1office", "my-db", "my db", "db;", "тест", "tolvane_shares", "tolvane_shares_cjk"})
    EXPECT_NE(RefusedName(Name), "") << Name;
  for (const char* Locale : {"ru_RU.UTF-8", "en_US.CP1250", "sr_RS@latin", "C", "ja-JP"})
    EXPECT_EQ(RefusedLocale(Locale), "") << Locale;
  // The locale becomes part of the command line in xmlpipe_command, where a blank, a quote, a
  // semicolon or $( has a meaning of its own.
  for (const char* Locale : {"", "ru RU", "x;rm", "a'b", "$(x)", "a\nb"})
    EXPECT_NE(RefusedLocale(Locale), "") << Locale;
  // Blanks, # and quotes are accepted in a path because they can be quoted; a line break, CR or
  // LF, is refused.
  EXPECT_EQ(RefusedPath("/srv/my shares #1/it's.dat"), "");
  EXPECT_NE(RefusedPath("/srv/a\nb.dat"), "");
  EXPECT_NE(RefusedPath("/srv/a\rb.dat"), "");
}

// A word without special characters stays bare. Others go in single quotes, where the shell
// expands nothing. A single quote cannot stand inside them, so it closes the quotes, follows as \'
// and opens them again. The empty text needs its pair of quotes, or the argument would vanish from
// the command.
TEST(ConfWriter, WordsOfTheShell) {
  const struct {
    const char *Text, *Word;
  } Cases[] = {{"/usr/bin/Tolvane", "/usr/bin/Tolvane"},
               {"/srv/my shares.dat", "'/srv/my shares.dat'"},
               {"/srv/it's.dat", "'/srv/it'\\''s.dat'"},
               {"$HOME/x", "'$HOME/x'"},
               {"a=b", "'a=b'"}, // would be an assignment as a command's first word
               {"~/x", "'~/x'"},
               {"", "''"},
               {"x;y|z&`w`", "'x;y|z&`w`'"}};
  for (const auto& Case : Cases)
    EXPECT_EQ(ShellWord(Case.Text), Case.Word) << Case.Text;
}

// A written configuration as the server reads it.
TSphinxConfig Read(const std::string& Text) {
  std::vector<TProblem> Problems;
  TSphinxConfig Config = TSphinxConfig::Parse(Text, "written.conf", Problems);
  // The message is evaluated only when the expectation fails, so Problems[0] is touched only when
  // there is one.
  EXPECT_TRUE(Problems.empty()) << Problems[0].Message;
  return Config;
}

// Parts is left at its default here, and each database gets one index under its own name.
TEST(ConfWriter, EachDatabaseTakesTheSettingsOfItsScript) {
  TConfSpec Spec;
  Spec.DataFolder = "/var/lib/tolvane";
  Spec.Converter = "/usr/bin/Tolvane";
  const struct {
    const char *Name, *Locale, *Template;
  } Databases[] = {{"ru", "ru_RU.UTF-8", "tolvane_shares"},     {"el", "el_GR.UTF-8", "tolvane_shares"},
                   {"utf", "en_US.CP65001", "tolvane_shares"},  {"ja", "ja_JP.UTF-8", "tolvane_shares_cjk"},
                   {"zh", "zh_CN.UTF-8", "tolvane_shares_cjk"}, {"tw", "zh_TW.UTF-8", "tolvane_shares_cjk"},
                   {"ko", "ko_KR.UTF-8", "tolvane_shares_cjk"}, {"th", "th_TH.UTF-8", "tolvane_shares_cjk"}};
  for (const auto& Database : Databases)
    Spec.Databases.push_back({Database.Name, Database.Locale, std::string("/srv/") + Database.Name + ".dat", 5});
  const TSphinxConfig Config = Read(WriteSphinxConf(Spec));
  for (const auto& Database : Databases) {
    SCOPED_TRACE(Database.Name);
    const TSection* Index = Config.Find("index", Database.Name);
    ASSERT_NE(Index, nullptr);
    EXPECT_EQ(Index->Parent, Database.Template);
    // A Sphinx index inherits the settings of its parent, whose type is template, so plain has to
    // be set in the index itself.
    EXPECT_EQ(Config.Value(*Index, "type")->Value, "plain");
    EXPECT_EQ(Config.Value(*Index, "path")->Value, std::string("/var/lib/tolvane/") + Database.Name);
    // The index names its source, and the source holds the command; parsing that command undoes
    // the quoting, so the checks below compare plain values.
    const auto Command = ParseConverterCommand(
        Config.Value(*Config.Find("source", Config.Value(*Index, "source")->Value), "xmlpipe_command")->Value);
    ASSERT_TRUE(Command);
    EXPECT_EQ(Command->Locale, Database.Locale);
    EXPECT_EQ(Command->Database, std::string("/srv/") + Database.Name + ".dat");
    EXPECT_FALSE(Command->Part);
    // the settings of the shipped index: starts of words, expanded by the index or asked for by the query
    const TRuleSettings Rule = RuleSettings(Config, *Index);
    // The std::string makes this a comparison of text; two const char pointers would compare
    // addresses.
    EXPECT_EQ(Rule.Expansion,
              Database.Template == std::string("tolvane_shares") ? TExpansion::ByIndex : TExpansion::ByQuery);
    EXPECT_EQ(Rule.MinLetters, 3);
    EXPECT_TRUE(Config.Value(*Index, "charset_table"));
    EXPECT_TRUE(Config.Value(*Index, "ngram_chars"));
  }
  // the templates are no indexes of a database
  EXPECT_EQ(Config.Value(*Config.Find("index", "tolvane_shares"), "type")->Value, "template");
  EXPECT_EQ(Config.Value(*Config.Find("index", "tolvane_shares_cjk"), "type")->Value, "template");
  const TSection* Searchd = Config.Find("searchd");
  ASSERT_NE(Searchd, nullptr);
  // Spec.Listen was not set, so this is the default: the loopback address only.
  EXPECT_EQ(SphinxQLListener(Config.Value(*Searchd, "listen")->Value)->Text(), "127.0.0.1:9306");
  EXPECT_EQ(Config.Value(*Searchd, "pid_file")->Value, "/var/lib/tolvane/searchd.pid");
}

TEST(ConfWriter, PartsReadTheirRecordsStraightFromTheDatabase) {
  TConfSpec Spec;
  Spec.Parts = 3;
  // The trailing slash is deliberate input: the paths expected below still have a single slash, as
  // with the folder given without one.
  Spec.DataFolder = "/var/lib/tolvane/";
  // A # can start a comment in the configuration and a blank separates words in the shell, so
  // these paths must survive both readers.
  Spec.Converter = "/opt/tolvane #2/Tolvane";
  Spec.Listen = "10.0.0.2:9307";
  Spec.Databases = {{"office", "ru_RU.UTF-8", "/srv/my shares/it's #1.dat", 10}};
  const TSphinxConfig Config = Read(WriteSphinxConf(Spec));
  // A database split into parts has no index under its bare name, only those named by PartName.
  EXPECT_EQ(Config.Find("index", "office"), nullptr);
  std::int64_t Next = 0;
  for (int Part = 1; Part <= 3; ++Part) {
    SCOPED_TRACE(Part);
    const TSection* Index = Config.Find("index", PartName("office", Part));
    ASSERT_NE(Index, nullptr);
    // All parts name the same file, so word frequencies can be taken over the whole database
    // instead of one part.
    EXPECT_EQ(Config.Value(*Index, "global_idf")->Value, "/var/lib/tolvane/office.idf");
    EXPECT_EQ(Config.Value(*Index, "path")->Value, "/var/lib/tolvane/office_part" + std::to_string(Part));
    const auto Command = ParseConverterCommand(
        Config.Value(*Config.Find("source", Config.Value(*Index, "source")->Value), "xmlpipe_command")->Value);
    ASSERT_TRUE(Command);
    EXPECT_TRUE(Command->Part);
    EXPECT_EQ(Command->Database, "/srv/my shares/it's #1.dat");
    EXPECT_EQ(Command->Locale, "ru_RU.UTF-8");
    // Ten records in three parts start at 0, 3 and 6.
    EXPECT_EQ(Command->FirstRecord, Next);
    EXPECT_EQ(Command->Records, Part < 3 ? 3 : -1); // the last takes the rest
    // The last turn adds -1, which does no harm as Next is not read after it.
    Next += Command->Records;
  }
  EXPECT_EQ(SphinxQLListener(Config.Value(*Config.Find("searchd"), "listen")->Value)->Text(), "10.0.0.2:9307");
}

} // namespace
} // namespace tolvane::search
