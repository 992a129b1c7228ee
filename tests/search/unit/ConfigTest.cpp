// ConfigTest.cpp - Sphinx configurations as the search server reads them: their syntax, an index's characters,
// searchd's address, the converter's command, and what a configuration serves or why it cannot.
#include "search/ConfWriter.h"
#include "search/IndexCharacters.h"
#include "search/ServerConfig.h"
#include "search/SphinxConfig.h"

#include "TempFile.h"

#include <gtest/gtest.h>

namespace tolvane::search {
namespace {

// The configuration's name is fixed, so the tests below look only at the lines and messages of
// problems. Problems go into the caller's vector. A test that reads Problems[0] therefore starts
// each case with an empty vector, or it could meet the problem of an earlier case.
TSphinxConfig Parsed(std::string_view Text, std::vector<TProblem>& Problems) {
  return TSphinxConfig::Parse(Text, "test.conf", Problems);
}

// One text holds all the syntax that must read without a problem, since a feature may break only
// next to another: a comment after a value, a value over three lines, a setting inherited from a
// parent and a key given twice.
TEST(SphinxConfig, ReadsSectionsSettingsContinuationsAndInheritance) {
  std::vector<TProblem> Problems;
  const TSphinxConfig Config = Parsed("# a comment\n"
                                      "source s\n{\n\txmlpipe_command = LC_ALL=C Tolvane a.dat # the sample\n}\n"
                                      "index base\n{\n\tsource = s\n\tcharset_table = a..z, \\\n\t\tU+430 \\\n"
                                      "\t\t, 0..9\n\tmin_prefix_len = 3\n\tlisten = x\n}\n"
                                      "index child : base\n{\n\tmin_prefix_len = 0\n\tpath = p\\#1\n}\n"
                                      "searchd {\n listen = 9306\n listen = 127.0.0.1:9306:mysql41\n}\n",
                                      Problems);
  EXPECT_TRUE(Problems.empty());
  const TSection* Child = Config.Find("index", "child");
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(Child->Parent, "base");
  // The child's own "0" has to win over the parent's "3". A lookup that took zero for "not set"
  // and went on to the parent would leave no way to switch an inherited setting off.
  EXPECT_EQ(Config.Value(*Child, "min_prefix_len")->Value, "0");
  // The blank before each backslash stays, and the line end with the tabs after it becomes one
  // more space. So "a..z, " joined to "U+430 " has two spaces between them, and so has "U+430"
  // before the next comma.
  EXPECT_EQ(Config.Value(*Child, "charset_table")->Value, "a..z,  U+430  , 0..9");
  EXPECT_EQ(Config.Value(*Child, "charset_table")->Line, 9);
  // In the text this is p\#1: the backslash keeps the "#" as a character and is dropped itself.
  // Without it the "#" would start a comment, as it does after a.dat in the source's command.
  EXPECT_EQ(Config.Value(*Child, "path")->Value, "p#1");
  // Only the first "=" parts the key from the value, so the one in LC_ALL=C stays in the command.
  // The trailing comment goes, with the blank before it.
  EXPECT_EQ(Config.Value(*Config.Find("source", "s"), "xmlpipe_command")->Value, "LC_ALL=C Tolvane a.dat");
  // Values gathers a key that may be repeated; both listen lines must come back, as the SphinxQL
  // listener need not be the first. The section searchd has no name, so Find takes its type alone.
  EXPECT_EQ(Config.Values(*Config.Find("searchd"), "listen").size(), 2u);
  // A setting found neither in the section nor in its parent gives a result that tests false,
  // which callers must check before they read it.
  EXPECT_FALSE(Config.Value(*Child, "ngram_chars"));
}

TEST(SphinxConfig, ReadsTheLineEndsAndBlanksOfEverySystem) {
  // The value is expected without the blanks around it, whichever they are: in the first case a
  // tab stands before the "=", a vertical tab after it, and a form feed and a carriage return at
  // the end.
  const struct {
    const char *Text, *Value;
  } Cases[] = {
      {"index x\r\n{\r\n\tmin_prefix_len\t=\v3\f\r\n}\r\n", "3"},
      {"index x\n{\n\tmin_prefix_len = 3\n}", "3"}, // no line end at the end
      // a backslash inside a value stays
      {"index x\n{\n\tmin_prefix_len = a\\b \\\n\t\tc\n}\n", "a\\b  c"},
  };
  for (const auto& Case : Cases) {
    std::vector<TProblem> Problems;
    const TSphinxConfig Config = Parsed(Case.Text, Problems);
    EXPECT_TRUE(Problems.empty()) << Case.Text;
    const TSection* Index = Config.Find("index", "x");
    ASSERT_NE(Index, nullptr) << Case.Text;
    EXPECT_EQ(Config.Value(*Index, "min_prefix_len")->Value, Case.Value) << Case.Text;
  }
  // a backslash on the last line joins nothing
  std::vector<TProblem> Problems;
  const TSphinxConfig Config = Parsed("index x\n{\n\ta = 1 \\", Problems);
  // The section is kept although it is never closed, with the value trimmed to "1". A caller
  // therefore learns that the text is broken from Problems, not from a section that is missing.
  EXPECT_EQ(Config.Value(*Config.Find("index", "x"), "a")->Value, "1");
  ASSERT_EQ(Problems.size(), 1u);
  EXPECT_NE(Problems[0].Message.find("not closed"), std::string::npos);
}

TEST(SphinxConfig, SaysWhatItCannotReadWithItsLine) {
  const struct {
    const char* Text;
    int Line;
    const char* Message;
  } Cases[] = {
      {"#!/bin/sh\necho index x {}\n", 1, "is a script"},
      {"index\n{\n}\n", 1, "needs a name"},
      {"index x {\n  = 1\n}\n", 2, "expected \"key = value\""},
      {"index x {\n  min_prefix_len 3\n}\n", 2, "expected \"key = value\""},
      {"index x {\n  a = 1\n", 1, "not closed"},
      {"index x\nsearchd {\n}\n", 1, "has no \"{\""},
      {"indexes x {\n}\n", 1, "expected a section"},
      {"index x : {\n}\n", 1, "names no section to inherit from"},
      {"index x y {\n}\n", 1, "expected \"{\" after the section's name"},
      {"index my-index {\n}\n", 1, "expected \"{\" after the section's name"},
      {"index x {\n  min-prefix = 3\n}\n", 2, "expected \"key = value\""},
      {"{\n}\n", 1, "expected a section"},
      {"index x {\n}\n{\n}\n", 3, "expected a section"},
  };
  for (const auto& Case : Cases) {
    std::vector<TProblem> Problems;
    Parsed(Case.Text, Problems);
    ASSERT_FALSE(Problems.empty()) << Case.Text;
    // Only the first problem is compared. A broken line may lead to more problems after it, and
    // those are left open here.
    EXPECT_EQ(Problems[0].Line, Case.Line) << Case.Text;
    EXPECT_NE(Problems[0].Message.find(Case.Message), std::string::npos) << Problems[0].Message;
  }
}

// The setting is in neither section, so the lookup goes from a to b and back to a. If the walk had
// no end, this test would hang rather than fail. A parent that does not exist, as for c, ends the
// walk in the same way: nothing is found.
TEST(SphinxConfig, AChainOfParentsThatLoopsEnds) {
  std::vector<TProblem> Problems;
  const TSphinxConfig Config = Parsed("index a : b\n{\n}\nindex b : a\n{\n}\nindex c : missing\n{\n}\n", Problems);
  EXPECT_FALSE(Config.Value(*Config.Find("index", "a"), "charset_table"));
  EXPECT_FALSE(Config.Value(*Config.Find("index", "c"), "charset_table"));
}

TEST(IndexCharacters, ReadsEveryFormOfEntry) {
  std::string Error;
  // The arguments are charset_table, ignore_chars and ngram_chars in that order, then the error.
  // Among the entries are a bare letter beyond ASCII, an empty entry between two commas, "u+" in
  // lower case, blanks and tabs around entries, and u..w, which repeats letters of a..z. The last
  // shows that a plain "u" is not taken for the start of a code.
  const auto Characters = TIndexCharacters::Make("0..9, A..Z->a..z, a..z, _, U+410..U+42F->U+430..U+44F, U+430..U+44F, "
                                                 "U+100..U+105/2, U+C0->a , щ,, \tu+452\t, U+2FFFE..U+30001, u..w",
                                                 "U+301, U+AD", "U+4E00..U+4E02, U+FF76->U+30AB, U+30AB", Error);
  ASSERT_TRUE(Characters) << Error;
  // A mapped range folds by position: U+42F is the last of U+410..U+42F and folds to the last of
  // the target, U+44F. "/2" pairs neighbours: U+100 folds to U+101, and U+101 to itself. U+106 is
  // just past that range and separates. The range U+2FFFE..U+30001 is cut: U+2FFFF is a letter but
  // U+30000 a separator. A character of the ngram list is Single and may fold too, as U+FF76 does
  // to U+30AB.
  const struct {
    char32_t Code;
    TCharKind Kind;
    char32_t Fold;
  } Cases[] = {
      {U'0', TCharKind::Letter, U'0'},          {U'9', TCharKind::Letter, U'9'},
      {U'A', TCharKind::Letter, U'a'},          {U'Z', TCharKind::Letter, U'z'},
      {U'_', TCharKind::Letter, U'_'},          {U'-', TCharKind::Separator, U'-'},
      {0x410, TCharKind::Letter, 0x430},        {0x42F, TCharKind::Letter, 0x44F},
      {0x44F, TCharKind::Letter, 0x44F},        {0x100, TCharKind::Letter, 0x101},
      {0x101, TCharKind::Letter, 0x101},        {0x104, TCharKind::Letter, 0x105},
      {0x105, TCharKind::Letter, 0x105},        {0x106, TCharKind::Separator, 0x106},
      {0xC0, TCharKind::Letter, U'a'},          {0x449, TCharKind::Letter, 0x449},
      {0x301, TCharKind::Ignored, 0x301},       {0xAD, TCharKind::Ignored, 0xAD},
      {0x4E00, TCharKind::Single, 0x4E00},      {0x4E02, TCharKind::Single, 0x4E02},
      {0x4E03, TCharKind::Separator, 0x4E03},   {0xFF76, TCharKind::Single, 0x30AB},
      {0x30000, TCharKind::Separator, 0x30000}, {0x10FFFF, TCharKind::Separator, 0x10FFFF},
      {0x2603, TCharKind::Separator, 0x2603}, // in no list, nor near one
      {0x452, TCharKind::Letter, 0x452},        {0x2FFFF, TCharKind::Letter, 0x2FFFF},
  };
  for (const auto& Case : Cases) {
    const TCharClass Class = Characters->Of(Case.Code);
    // The code is cast because a narrow stream in C++20 takes no char32_t; as an unsigned number
    // it prints in hexadecimal, as the lists write it.
    EXPECT_EQ(Class.Kind, Case.Kind) << std::hex << static_cast<unsigned>(Case.Code);
    EXPECT_EQ(Class.Fold, Case.Fold) << std::hex << static_cast<unsigned>(Case.Code);
  }
}

TEST(IndexCharacters, WithoutACharsetTableTakesSphinxsDefault) {
  std::string Error;
  // nullopt means that the index sets no charset_table, which is what brings in the default. The
  // empty strings are lists without entries, and no error.
  const auto Characters = TIndexCharacters::Make(std::nullopt, "", "", Error);
  ASSERT_TRUE(Characters);
  EXPECT_EQ(Characters->Of(U'Ё').Fold, U'ё');
  EXPECT_EQ(Characters->Of(U'_').Kind, TCharKind::Letter);
  EXPECT_EQ(Characters->Of(U'é').Kind, TCharKind::Separator);
}

TEST(IndexCharacters, RefusesWhatItCannotRead) {
  // Naming std::tuple in the first entry fixes the type of the others. The entries are unfinished
  // ranges and codes, a range that runs backwards, targets of another length (a..c has three
  // characters, x..y two), two characters without a comma, and a byte that is not UTF-8. "/2" and
  // "->" are good in charset_table but refused in the ignored characters, so the three lists do
  // not share one grammar.
  for (const auto& [Charset, Ignore, Ngram] : {std::tuple{"a..", "", ""},
                                               {"U+ZZ", "", ""},
                                               {"U+", "", ""},
                                               {"a->", "", ""},
                                               {"a..c->x..", "", ""},
                                               {"a", "U+300..U+303/2", ""},
                                               {"z..a", "", ""},
                                               {"a..c->x..y", "", ""},
                                               {"a..c->x", "", ""},
                                               {"a b", "", ""},
                                               {"a", "U+300->a", ""},
                                               {"a", "", "U+4E00.."},
                                               {"\xff", "", ""}}) {
    std::string Error;
    EXPECT_FALSE(TIndexCharacters::Make(Charset, Ignore, Ngram, Error)) << Charset << Ignore << Ngram;
    // An empty result without a text would leave the user with a refusal and no reason, so both
    // are checked.
    EXPECT_FALSE(Error.empty());
  }
}

TEST(ServerConfig, ReadsSearchdsSphinxQLAddress) {
  const struct {
    const char *Listen, *Address;
  } Cases[] = {
      {"127.0.0.1:9306:mysql41", "127.0.0.1:9306"},
      {"9306:mysql41", "127.0.0.1:9306"},
      {"0.0.0.0:9307:mysql41", "127.0.0.1:9307"},
      {"10.0.0.2:9306:mysql41", "10.0.0.2:9306"},
      {"/run/sphinx.sock:mysql41", "/run/sphinx.sock"},
      {"localhost:9306:mysql41", "localhost:9306"},
      {"127.0.0.1:9312", ""},
      {"9312", ""},
      {"127.0.0.1:9312:sphinx", ""},
      {"x:0:mysql41", ""},
      {"x:70000:mysql41", ""},
      {"x:y:mysql41", ""},
      {":mysql41", ""},
      {":9306:mysql41", "127.0.0.1:9306"},
      {"127.0.0.1:93x:mysql41", ""},
  };
  for (const auto& Case : Cases) {
    const auto Address = SphinxQLListener(Case.Listen);
    EXPECT_EQ(Address ? Address->Text() : "", Case.Address) << Case.Listen;
  }
}

TEST(ServerConfig, ReadsTheConvertersCommandInTheShellsWords) {
  // A null Locale means that the command must be refused. LC_ALL goes before LC_CTYPE and LANG,
  // but an empty LC_ALL counts as not set, so the fifth case takes tr_TR. The program is known by
  // the last part of its path. A command that names no locale is still read, with an empty one; it
  // is ReadServed that reports it. Anything a shell would expand, such as $HOME, is refused, since
  // the path would otherwise be taken literally.
  const struct {
    const char *Command, *Locale, *Database;
  } Cases[] = {
      {"LC_ALL=ru_RU.UTF-8 build/Tolvane examples/shares.dat", "ru_RU.UTF-8", "examples/shares.dat"},
      {"LC_ALL=ja_JP.UTF-8 /usr/bin/Tolvane '/srv/my shares.dat'", "ja_JP.UTF-8", "/srv/my shares.dat"},
      {"LANG=el_GR LC_ALL=en_US.CP1250 Tolvane \"/srv/a \\\"b\\\".dat\"", "en_US.CP1250", "/srv/a \"b\".dat"},
      {"LANG=el_GR.UTF-8 TZ=UTC Tolvane a\\ b.dat", "el_GR.UTF-8", "a b.dat"},
      {"LC_ALL= LC_CTYPE=tr_TR Tolvane x.dat", "tr_TR", "x.dat"},
      {"Tolvane x.dat", "", "x.dat"},
      {"LC_ALL=C\tTolvane\tx.dat", "C", "x.dat"},
      {" LC_ALL=C  Tolvane x.dat ", "C", "x.dat"}, // blanks before, between and after the words
      {"z9=1 Tolvane x.dat", "", "x.dat"},
      {"LC_ALL=C Tolvane \"a\\b.dat\"", "C", "a\\b.dat"}, // a backslash before no special character stays
      // Other forms: a pipe, a list, an expansion, another program, more arguments, an open quote.
      {"cd /srv && LC_ALL=C Tolvane x.dat", nullptr, nullptr},
      {"LC_ALL=C Tolvane $HOME/x.dat", nullptr, nullptr},
      {"LC_ALL=C Tolvane \"$HOME/x.dat\"", nullptr, nullptr},
      {"LC_ALL=C Tolvane x.dat > log", nullptr, nullptr},
      {"LC_ALL=C /usr/bin/env Tolvane x.dat", nullptr, nullptr},
      {"LC_ALL=C Tolvane", nullptr, nullptr},
      {"LC_ALL=C Tolvane a.dat b.dat", nullptr, nullptr},
      {"LC_ALL=C Tolvane 'x.dat", nullptr, nullptr},
      {"LC_ALL=C Tolvane \"x.dat", nullptr, nullptr},
      {"LC_ALL=C Tolvane x.dat\\", nullptr, nullptr},
      {"LC_ALL=C NotTolvane x.dat", nullptr, nullptr},
      // words that are no assignments before the program
      {"=x Tolvane a.dat", nullptr, nullptr},
      {"a-b=c Tolvane a.dat", nullptr, nullptr},
      {"1A=x Tolvane a.dat", nullptr, nullptr},
      {"a^=1 Tolvane a.dat", nullptr, nullptr},
      {"a:=1 Tolvane a.dat", nullptr, nullptr},
      {"LC_ALL=C", nullptr, nullptr},
      {"LC_ALL=C Tolvane \"`x`\"", nullptr, nullptr},
      {"LC_ALL=C Tolvane \"x\\", nullptr, nullptr},
  };
  for (const auto& Case : Cases) {
    const auto Command = ParseConverterCommand(Case.Command);
    // This has to stop the test: past it, a command that was read has a Locale in the table.
    // Comparing a std::string with a null pointer below would be undefined behaviour.
    ASSERT_EQ(Command.has_value(), Case.Locale != nullptr) << Case.Command;
    if (Command) {
      EXPECT_EQ(Command->Locale, Case.Locale) << Case.Command;
      EXPECT_EQ(Command->Database, Case.Database) << Case.Command;
    }
  }
}

TEST(ServerConfig, ReadsThePartsOfADatabaseInItsCommands) {
  // Records are 335 bytes long, and tail counts bytes from 1, so the first record is (N - 1) /
  // 335: +3351 gives 3350 / 335 = 10. The bytes of head give the count: 3350 is 10 records.
  // Without head the part runs to the end of the file, and Records is -1. Both numbers must divide
  // evenly, so +2 and 3351 are refused. "tail -c 1" without the plus means the last byte, not the
  // first, and is refused too.
  const struct {
    const char* Command;
    bool Read;
    std::int64_t First, Records;
  } Cases[] = {
      {"tail -c +1 /srv/a.dat | head -c 3350 | LC_ALL=C /usr/bin/Tolvane /dev/stdin", true, 0, 10},
      {"tail -c +3351 '/srv/a.dat' | head -c 0 | LC_ALL=C Tolvane /dev/stdin", true, 10, 0},
      {"tail -c +6701 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", true, 20, -1},
      {"tail -c +6701 /srv/a.dat|LC_ALL=C Tolvane /dev/stdin", true, 20, -1},
      // not whole records, another program, the converter's own file, more commands, broken pipes
      {"tail -c +2 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +0 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c 1 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c + /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1x /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +99999999999999999999 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"head -c +1 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -n +1 /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat | head -c 3351 | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat | head -n 10 | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat | head -c -335 | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat | cat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat | dd bs=335 count=1 | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"cat /srv/a.dat | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat | LC_ALL=C Tolvane /srv/a.dat", false, 0, 0},
      {"tail -c +1 a | head -c 335 | gzip -d | LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat || LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"| LC_ALL=C Tolvane /dev/stdin", false, 0, 0},
      {"tail -c +1 /srv/a.dat |", false, 0, 0},
  };
  for (const auto& Case : Cases) {
    const auto Command = ParseConverterCommand(Case.Command);
    ASSERT_EQ(Command.has_value(), Case.Read) << Case.Command;
    if (Command) {
      EXPECT_TRUE(Command->Part);
      // The database is the file that tail reads; the converter's own argument is only /dev/stdin.
      // That is why a converter given /srv/a.dat at the end of a pipe is refused: it would ignore
      // the part cut out for it.
      EXPECT_EQ(Command->Database, "/srv/a.dat");
      EXPECT_EQ(Command->Locale, "C");
      EXPECT_EQ(Command->FirstRecord, Case.First) << Case.Command;
      EXPECT_EQ(Command->Records, Case.Records) << Case.Command;
    }
  }
}

TEST(ServerConfig, NamesADatabaseByItsParts) {
  // One ending of "_part" and digits is taken off, and only at the very end, so
  // "office_part1_part2" keeps its first. A name that would become empty, like "_part1", stays
  // whole. ReadServed joins parts under the name that is left, so a looser rule would merge
  // indexes that have nothing to do with each other.
  for (const auto& [Index, Database] :
       std::vector<std::pair<std::string, std::string>>{{"office_part1", "office"},
                                                        {"a_b_part12", "a_b"},
                                                        {"office_part1_part2", "office_part1"},
                                                        {"office", "office"},
                                                        {"office_part", "office_part"},
                                                        {"_part1", "_part1"},
                                                        {"office_part1x", "office_part1x"},
                                                        {"office_partx1", "office_partx1"}})
    EXPECT_EQ(PartsName(Index), Database) << Index;
}

TEST(ServerConfig, TakesTheRuleFromTheIndexsSettings) {
  std::vector<TProblem> Problems;
  // Each index changes one thing of its parent. "asked" inherits the prefix length 3 but switches
  // expand_keywords off, so the query has to do the expanding. "parts" inherits both the prefix
  // length and expand_keywords = 1, yet its min_infix_len decides: Infix with 2 letters.
  const TSphinxConfig Config = Parsed("index words\n{\n}\n"
                                      "index starts : words\n{\n min_prefix_len = 3\n expand_keywords = 1\n}\n"
                                      "index asked : starts\n{\n expand_keywords = 0\n}\n"
                                      "index parts : starts\n{\n min_infix_len = 2\n}\n",
                                      Problems);
  const struct {
    const char* Index;
    TExpansion Expansion;
    int Letters;
  } Cases[] = {{"words", TExpansion::None, 0},
               {"starts", TExpansion::ByIndex, 3},
               {"asked", TExpansion::ByQuery, 3},
               {"parts", TExpansion::Infix, 2}};
  for (const auto& Case : Cases) {
    const TRuleSettings Settings = RuleSettings(Config, *Config.Find("index", Case.Index));
    EXPECT_EQ(Settings.Expansion, Case.Expansion) << Case.Index;
    EXPECT_EQ(Settings.MinLetters, Case.Letters) << Case.Index;
  }
}

// A configuration of this folder, with a database file of two records.
struct TServedFixture : ::testing::Test {
  // Must stay above Db: members are initialized in the order they are declared, and Db's
  // initializer writes into this folder.
  test::TTempDir Dir;
  // The path of the file, not its content. With 335 bytes a record, the second record starts at
  // byte 336 as tail counts, and the file ends at byte 670.
  std::string Db = Dir.Write("shares.dat", test::Record("nick", "", "a.txt") + test::Record("nick", "", "b.txt"));

  // Options is a copy, so adding the configuration does not change the caller's. It is added last:
  // configurations a test gives itself come before it. The file name is the same on each call, and
  // a test may refer to it, as in --settings.
  TServed Read(const std::string& Text, TServerOptions Options, std::vector<TProblem>& Problems) {
    Options.Configs.push_back(Dir.Write("sphinx.conf", Text));
    return ReadServed(Options, Problems);
  }
  // The command goes in as it is, so it must follow the syntax of the configuration: a "#" in it
  // would have to be escaped.
  std::string Source(const std::string& Name, const std::string& Command) {
    return "source " + Name + "\n{\n\txmlpipe_command = " + Command + "\n}\n";
  }
  // The closing brace is put right after Body, so each setting in Body has to bring its own line
  // end.
  static std::string Index(const std::string& Name, const std::string& Body) {
    return "index " + Name + "\n{\n" + Body + "}\n";
  }
  // The first listener has no mysql41 protocol and has to be passed over; a reader that took the
  // first line would give port 9312.
  static constexpr const char* Searchd =
      "searchd\n{\n\tlisten = 127.0.0.1:9312\n\tlisten = 127.0.0.1:9306:mysql41\n}\n";
};

TEST_F(TServedFixture, ServesTheFirstIndexOverEachSourceAndEveryIndexOfAgents) {
  std::vector<TProblem> Problems;
  // "second" has the same source as "first" and is left out, as it would serve the same database
  // again. "nosource" and "live" have no converter's command and are passed over without a
  // problem, because nobody named them. "remote" is distributed, so its database and its settings
  // come from the options instead.
  const TServed Served = Read(
      Source("a", "LC_ALL=ru_RU.UTF-8 build/Tolvane " + Db) + Source("b", "LC_ALL=ja_JP.UTF-8 Tolvane '" + Db + "'") +
          Index("first", "\tsource = a\n\tpath = /x/first\n") + Index("second", "\tsource = a\n") +
          Index("third", "\tsource = b\n") +
          Index("remote", "\ttype = distributed\n\tagent = 10.0.0.2:9312:shares\n\tpath = /x/r\n") +
          Index("nosource", "\tpath = /x/n\n") + Index("live", "\ttype = rt\n") + Searchd,
      {.Databases = {{"remote", "el_GR.UTF-8:" + Db}},
       .Settings = {{"remote", Dir.Path().string() + "/sphinx.conf:first"}}},
      Problems);
  // The message is read only if the assertion fails, so Problems[0] is not touched when the vector
  // is empty.
  ASSERT_TRUE(Problems.empty()) << Problems[0].Message;
  ASSERT_EQ(Served.Searchds.size(), 1u);
  EXPECT_EQ(Served.Searchds[0].Text(), "127.0.0.1:9306");
  // The code page follows from the locale: Russian gives 1251, Japanese 932, Greek 1253. The index
  // file is the index's path with ".sph" added. "third" sets no path, and "remote" has one but is
  // distributed, so both leave it empty.
  const struct {
    const char *Name, *Locale;
    int CodePage;
    const char* IndexFile;
  } Expected[] = {{"first", "ru_RU.UTF-8", 1251, "/x/first.sph"},
                  {"third", "ja_JP.UTF-8", 932, ""},
                  {"remote", "el_GR.UTF-8", 1253, ""}};
  ASSERT_EQ(Served.Databases.size(), std::size(Expected));
  for (std::size_t I = 0; I < std::size(Expected); ++I) {
    EXPECT_EQ(Served.Databases[I].Name, Expected[I].Name);
    EXPECT_EQ(Served.Databases[I].Locale, Expected[I].Locale);
    EXPECT_EQ(Served.Databases[I].CodePage, Expected[I].CodePage);
    EXPECT_EQ(Served.Databases[I].Path, Db);
    // A database that is not split still has one part, so code that goes through the parts needs
    // no special case.
    ASSERT_EQ(Served.Databases[I].Parts.size(), 1u);
    EXPECT_EQ(Served.Databases[I].Parts[0].IndexFile, Expected[I].IndexFile);
  }
}

TEST_F(TServedFixture, ServesTheDatabasesOfSeveralConfigurations) {
  const std::string Second = Dir.Write(
      "second.conf", Source("b", "LC_ALL=C Tolvane " + Db) + Index("other", "\tsource = b\n") +
                         "searchd\n{\n\tlisten = 10.0.0.2:9306:mysql41\n\tlisten = 10.0.0.2:9307:mysql41\n}\n");
  std::vector<TProblem> Problems;
  TServed Served = Read(Source("a", "LC_ALL=C Tolvane " + Db) + Index("first", "\tsource = a\n") + Searchd,
                        {.Configs = {Second}, .Indexes = {"first", "other"}}, Problems);
  ASSERT_TRUE(Problems.empty()) << Problems[0].Message;
  ASSERT_EQ(Served.Searchds.size(), 2u);
  EXPECT_EQ(Served.Searchds[0].Text(), "10.0.0.2:9306"); // its first SphinxQL listener
  ASSERT_EQ(Served.Databases.size(), 2u);
  EXPECT_EQ(Served.Databases[0].Name, "first");
  // Searchd is a position in Served.Searchds, which follows the order of the configurations. Read
  // adds its own configuration after Second, so "first" belongs to searchd 1 and "other" to 0. The
  // databases themselves come in the order in which the indexes were named.
  EXPECT_EQ(Served.Databases[0].Searchd, 1u);
  EXPECT_EQ(Served.Databases[1].Name, "other");
  EXPECT_EQ(Served.Databases[1].Searchd, 0u);
  // the same index name in both: one database could not be told from the other
  Read(Source("a", "LC_ALL=C Tolvane " + Db) + Index("other", "\tsource = a\n") + Searchd, {.Configs = {Second}},
       Problems);
  ASSERT_EQ(Problems.size(), 1u);
  EXPECT_NE(Problems[0].Message.find("another configuration has an index of this name"), std::string::npos);
  // indexes named where no configuration can be read: that is all that is said
  Problems.clear();
  // Calls ReadServed directly, since Read would add a configuration that can be read. The path
  // given is a folder, and an index "x" that cannot be found must not add a second problem.
  ReadServed({.Configs = {Dir.Path().string()}, .Indexes = {"x"}}, Problems);
  ASSERT_EQ(Problems.size(), 1u);
  EXPECT_EQ(Problems[0].Message, "cannot read the configuration");
}

TEST_F(TServedFixture, ServesTheIndexesOfTheGeneratedConfigurationItsPartsAsOneDatabase) {
  TConfSpec Spec;
  // More parts than the two records of the file, so that one part is empty; such a part must
  // neither be refused nor break the order of the others.
  Spec.Parts = 3;
  Spec.DataFolder = Dir.Path().string();
  Spec.Converter = "Tolvane";
  Spec.Databases = {{"office", "ru_RU.UTF-8", Db, 2}, {"japan", "ja_JP.UTF-8", Db, 2}};
  // The first round names no index, the second names both databases in the other order. The names
  // are those of the databases, without "_part1", and each has to bring in all its parts.
  for (const std::vector<std::string>& Named : {std::vector<std::string>{}, {"japan", "office"}}) {
    std::vector<TProblem> Problems;
    const TServed Served = Read(WriteSphinxConf(Spec), {.Indexes = Named}, Problems);
    ASSERT_TRUE(Problems.empty()) << Problems[0].Message;
    ASSERT_EQ(Served.Databases.size(), 2u);
    for (const TDatabase& Database : Served.Databases) {
      SCOPED_TRACE(Database.Name);
      EXPECT_EQ(Database.Path, Db);
      ASSERT_EQ(Database.Parts.size(), 3u);
      for (int K = 0; K < 3; ++K) {
        // Parts are numbered from 1 in their names but from 0 in the vector.
        EXPECT_EQ(Database.Parts[K].Index, PartName(Database.Name, K + 1));
        constexpr std::int64_t First[] = {0, 0, 1}; // two records in three parts
        // Part K starts at K * 2 / 3, rounded down: 0, 0 and 1. The first part is thus empty, and
        // the other two hold one record each.
        EXPECT_EQ(Database.Parts[K].FirstRecord, First[K]);
        EXPECT_TRUE(Database.Parts[K].GlobalIdf);
      }
    }
    // Shows the order of the result: as in the configuration when nothing is named, where japan is
    // second, and as named otherwise, where it is first.
    EXPECT_EQ(Served.Databases[Named.empty() ? 1 : 0].CodePage, 932);
  }
}

TEST_F(TServedFixture, PartsThatDoNotFollowOneAnother) {
  // Makes a source and an index of the same name. Pipe is only what comes before the converter,
  // which is added here with the locale C.
  const auto Part = [&](const std::string& Name, const std::string& Pipe, const std::string&) {
    return Source(Name, Pipe + " | LC_ALL=C Tolvane /dev/stdin") + Index(Name, "\tsource = " + Name + "\n");
  };
  const std::string Other = Dir.Write("other.dat", test::Record("n", "", "x"));
  // In the first case part 1 holds record 0 and part 2 starts at byte 671, which is record 2, so
  // record 1 is missing. In the second, part 1 has no head and runs into part 2. In the third the
  // two parts cover both records, but the last one stops at a count instead of running to the end
  // of the file. The last two differ in the file and in the locale.
  const struct {
    std::string Text;
    const char* Message;
  } Cases[] = {
      {Part("a_part1", "tail -c +1 " + Db + " | head -c 335", Db) + Part("a_part2", "tail -c +671 " + Db, Db),
       "the parts of \"a\" do not follow one another"},
      {Part("a_part1", "tail -c +1 " + Db, Db) + Part("a_part2", "tail -c +336 " + Db, Db),
       "the parts of \"a\" do not follow one another"},
      {Part("a_part1", "tail -c +1 " + Db + " | head -c 335", Db) +
           Part("a_part2", "tail -c +336 " + Db + " | head -c 335", Db),
       "the parts of \"a\" do not follow one another"},
      {Part("a_part1", "tail -c +1 " + Db + " | head -c 335", Db) + Part("a_part2", "tail -c +336 " + Other, Other),
       "serves another database than the other parts of \"a\""},
      {Part("a_part1", "tail -c +1 " + Db + " | head -c 335", Db) +
           Source("a_part2", "tail -c +336 " + Db + " | LC_ALL=ru_RU.UTF-8 Tolvane /dev/stdin") +
           Index("a_part2", "\tsource = a_part2\n"),
       "serves another database than the other parts of \"a\""},
  };
  for (const auto& Case : Cases) {
    std::vector<TProblem> Problems;
    Read(Case.Text + Searchd, {}, Problems);
    ASSERT_FALSE(Problems.empty()) << Case.Text;
    EXPECT_NE(Problems[0].Message.find(Case.Message), std::string::npos) << Problems[0].Message;
  }
  // a part that is not named as one is a database of its own, its records numbered in the whole file
  std::vector<TProblem> Problems;
  const TServed Served =
      Read(Part("late", "tail -c +336 " + Db, Db) + Part("a_partx", "tail -c +1 " + Db, Db) + Searchd, {}, Problems);
  ASSERT_TRUE(Problems.empty()) << Problems[0].Message;
  ASSERT_EQ(Served.Databases.size(), 2u);
  EXPECT_EQ(Served.Databases[0].Name, "late");
  // Byte 336 is record (336 - 1) / 335 = 1. The number must not start again at 0, or matches would
  // be looked up in the wrong records of the file.
  EXPECT_EQ(Served.Databases[0].Parts.at(0).FirstRecord, 1);
  EXPECT_EQ(Served.Databases[1].Name, "a_partx");
}

TEST_F(TServedFixture, ServesTheIndexesNamed) {
  std::vector<TProblem> Problems;
  // Both indexes have the same source, and without names only "first" would be served. Naming
  // "second" sets that rule aside.
  const TServed Served = Read(Source("a", "LC_ALL=C Tolvane " + Db) + Index("first", "\tsource = a\n") +
                                  Index("second", "\tsource = a\n") + Searchd,
                              {.Indexes = {"second"}}, Problems);
  ASSERT_TRUE(Problems.empty());
  ASSERT_EQ(Served.Databases.size(), 1u);
  EXPECT_EQ(Served.Databases[0].Name, "second");
  // The locale C names no language; its code page is 1252.
  EXPECT_EQ(Served.Databases[0].CodePage, 1252);
}

TEST_F(TServedFixture, ReportsEveryProblemBeforeServing) {
  // A source with nothing wrong in it. Most cases use it, so that what they get wrong lies in the
  // index, the searchd section or the options.
  const std::string Good = Source("a", "LC_ALL=C Tolvane " + Db);
  // Some cases are problems only because the index is named: an rt index or one without a source
  // is passed over otherwise, as the first test of this fixture shows. A distributed index needs
  // two options, and the problem changes once the first is given: without --database it asks for
  // that, and with it, for --settings. An option that names an index must find it, and both sides
  // of its colon must be filled.
  const struct {
    std::string Text;
    TServerOptions Options;
    const char* Message;
  } Cases[] = {
      {Good + Index("x", "\tsource = a\n"), {}, "no SphinxQL listener"},
      {Good + Index("x", "\tsource = a\n") + "searchd\n{\n\tlisten = 9312\n}\n", {}, "no SphinxQL listener"},
      {Source("a", "LC_ALL=C Tolvane /no/such/file.dat") + Index("x", "\tsource = a\n") + Searchd,
       {},
       "cannot be read: Cannot open file \"/no/such/file.dat\""},
      {Source("a", "LC_ALL=C Tolvane " + Dir.Path().string()) + Index("x", "\tsource = a\n") + Searchd,
       {},
       "cannot be read"},
      {Source("a", "tail -c 1 " + Db + " | LC_ALL=C Tolvane /dev/stdin") + Index("x", "\tsource = a\n") + Searchd,
       {},
       "is not of the form"},
      {Source("a", "Tolvane " + Db) + Index("x", "\tsource = a\n") + Searchd, {}, "names no locale"},
      {Good + Index("x", "\tsource = missing\n") + Searchd, {.Indexes = {"x"}}, "is not of the form"},
      {Good + Index("x", "\ttype = distributed\n") + Searchd, {}, "give it with --database x=LOCALE:PATH"},
      {Good + Index("x", "\ttype = distributed\n") + Searchd,
       {.Databases = {{"x", "C:" + Db}}},
       "give the index they have with --settings x=CONFIG:INDEX"},
      {Good + Index("x", "\ttype = rt\n") + Searchd, {.Indexes = {"x"}}, "fed by no database"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Indexes = {"y"}}, "no configuration has an index \"y\""},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Databases = {{"y", "C:" + Db}}}, "no index of that name"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Databases = {{"x", Db}}}, "expected INDEX=LOCALE:PATH"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Settings = {{"x", "nowhere.conf:x"}}}, "cannot read"},
      {Good + Index("x", "\tsource = a\n\tcharset_table = a..\n") + Searchd, {}, "charset_table: cannot read"},
      {Good + Searchd, {}, "serve no database"},
      {Good + Index("x", "") + Searchd, {.Indexes = {"x"}}, "is not of the form"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Databases = {{"x", ":" + Db}}}, "expected INDEX=LOCALE:PATH"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Databases = {{"x", "C:"}}}, "expected INDEX=LOCALE:PATH"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Settings = {{"x", "nocolon"}}}, "expected INDEX=CONFIG:INDEX"},
      {Good + Index("x", "\tsource = a\n") + Searchd, {.Configs = {"/"}}, "cannot read the configuration"},
      {"#!/bin/sh\n", {}, "is a script"},
  };
  for (const auto& Case : Cases) {
    std::vector<TProblem> Problems;
    Read(Case.Text, Case.Options, Problems);
    // The message is searched in all problems together, because one mistake can cause several and
    // their order is not part of what is tested. On failure the whole list is printed.
    std::string All;
    for (const TProblem& Problem : Problems)
      All += Problem.Message + "\n";
    EXPECT_NE(All.find(Case.Message), std::string::npos) << Case.Message << "\n--\n" << All;
  }
}

} // namespace
} // namespace tolvane::search
