// QueryRuleTest.cpp - what searchd is sent for what users type, with the word settings the project ships
// (examples/sphinx.conf): each kind of index, every class of character its settings name, and everything a
// user may type that the query syntax would read as an operator.
#include "search/QueryRule.h"
#include "search/ServerConfig.h"
#include "search/Utf8Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace tolvane::search {
namespace {

std::string ShippedText() {
  std::ifstream In(TOLVANE_SHIPPED_CONF);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

const TSphinxConfig& Shipped() {
  static const TSphinxConfig Config = [] {
    std::vector<TProblem> Problems;
    TSphinxConfig Parsed = TSphinxConfig::Parse(ShippedText(), TOLVANE_SHIPPED_CONF, Problems);
    EXPECT_TRUE(Problems.empty());
    return Parsed;
  }();
  return Config;
}

const TQueryRule& RuleOf(const std::string& Index) {
  static std::map<std::string, std::shared_ptr<const TQueryRule>> Rules;
  auto& Rule = Rules[Index];
  if (!Rule) {
    std::string Error;
    Rule = MakeRule(Shipped(), *Shipped().Find("index", Index), Error);
    EXPECT_TRUE(Rule) << Error;
  }
  return *Rule;
}

// What the rule of each shipped index sends; NoWord where nothing is sent.
const std::string NoWord = "(no word)";
std::string Sent(const std::string& Index, std::string_view Typed, TField Field = TField::Any) {
  const TQuery Query = RuleOf(Index).Make(Typed, Field);
  if (Query.Status == TQuery::TStatus::TooLong)
    return "(too long)";
  return Query.Status == TQuery::TStatus::NoWord ? NoWord : Query.Match;
}

TEST(QueryRule, EachKindOfIndexFindsStartsFromThreeLettersInEveryScript) {
  // typed; shares (expands every word itself); shares_cjk (starts where the query asks); shares_parts (parts of
  // words are words)
  const struct {
    const char* Typed;
    const char *Shares, *Cjk, *Parts;
  } Cases[] = {
      {"metall", "metall", "(metall | metall*)", "metall"},
      {"me", "*me", "me", "me"},
      {"m", "*m", "m", "m"},
      // Two letters of two bytes each: Sphinx would expand them, counting bytes; the rule counts letters.
      {"лу", "*лу", "лу", "лу"},
      {"луч", "луч", "(луч | луч*)", "луч"},
      {"κα", "*κα", "κα", "κα"},
      {"ქ", "*ქ", "ქ", "ქ"},
      {"ქარ", "ქარ", "(ქარ | ქარ*)", "ქარ"},
      {"2015", "2015", "(2015 | 2015*)", "2015"},
      {"01", "*01", "01", "01"},
      // Characters indexed one by one stand alone, never as starts, and cut the words they touch.
      {"写真", "写 真", "写 真", "写 真"},
      {"ab写cd", "*ab 写 *cd", "ab 写 cd", "ab 写 cd"},
      {"カメラ日記", "カ メ ラ 日 記", "カ メ ラ 日 記", "カ メ ラ 日 記"},
      {"ＤＶＤ版", "dvd 版", "(dvd | dvd*) 版", "dvd 版"},
      {"get lucky", "get lucky", "(get | get*) (lucky | lucky*)", "get lucky"},
      {"Daft_Punk", "daft punk", "(daft | daft*) (punk | punk*)", "daft punk"},
      // A letter the index does not keep separates words: Runic is no letter of these indexes.
      {"ᚠлу", "*лу", "лу", "лу"},
      {"ᚠᚢᚦ", NoWord.c_str(), NoWord.c_str(), NoWord.c_str()},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Typed);
    EXPECT_EQ(Sent("shares", Case.Typed), Case.Shares);
    EXPECT_EQ(Sent("shares_cjk", Case.Typed), Case.Cjk);
    EXPECT_EQ(Sent("shares_parts", Case.Typed), Case.Parts);
  }
}

TEST(QueryRule, LettersGoAsTheIndexFoldsThem) {
  const struct {
    const char *Typed, *Sent;
  } Cases[] = {
      {"МЕТАЛЛ", "металл"},   {"Ёлки", "елки"}, // mapped: ё is е
      {"Čeština", "cestina"},                   // Latin letters without their marks
      {"ΚΑΦΈΣ", "καφεσ"},                       // Greek without tonos; ς is σ
      {"ｶﾒﾗ", "カ メ ラ"},                      // halfwidth katakana as fullwidth, each alone
      {"\uF900", "\u8C48"},                     // a compatibility ideograph as the one it stands for
      {"２０１５", "2015"},                     // fullwidth digits
      {"๒๕๕๒", "2552"},                         // Thai digits
      {"İzmir", "izmir"},     {"ß", "*ß"},      // a letter of its own, kept
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Sent("shares", Case.Typed), Case.Sent) << Case.Typed;
}

TEST(QueryRule, IgnoredCharactersJoinAWordAndAreNotCounted) {
  const struct {
    const char *Typed, *Shares;
  } Cases[] = {
      {"лу\u0301чш", "лучш"},   // a combining acute, ignored: one word of four letters
      {"л\u0301у", "*лу"},      // ... of two letters: the mark is no letter
      {"lu\u00ADcky", "lucky"}, // soft hyphen
      {"ab\u200Dc", "abc"},     // zero-width joiner, ignored
      {"ab\u200Bc", "*ab *c"},  // zero-width space: a format character the index does not ignore separates
      {"ab\u2060c", "*ab *c"},  // word joiner, likewise
      {"\u0301\u0301", NoWord.c_str()},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Sent("shares", Case.Typed), Case.Shares) << Case.Typed;
}

TEST(QueryRule, QuotesMakeAPhraseAndAnOddOneIsABlank) {
  const struct {
    const char *Typed, *Shares, *Cjk;
  } Cases[] = {
      {"\"get lucky\"", "\"get lucky\"", "\"get lucky\""},
      {"\"写真\"", "\"写 真\"", "\"写 真\""},
      {"\"写真\" 京都", "\"写 真\" 京 都", "\"写 真\" 京 都"},
      {"daft \"get lucky\" mp3", "daft \"get lucky\" mp3", "(daft | daft*) \"get lucky\" (mp3 | mp3*)"},
      {"get \"lucky", "get lucky", "(get | get*) (lucky | lucky*)"},
      {"\"a\" \"b\" \"c", "\"a\" \"b\" *c", "\"a\" \"b\" c"},
      {"\"\"", NoWord.c_str(), NoWord.c_str()},
      {"\"!!\" x", "*x", "x"},
      {"\"", NoWord.c_str(), NoWord.c_str()},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Typed);
    EXPECT_EQ(Sent("shares", Case.Typed), Case.Shares);
    EXPECT_EQ(Sent("shares_cjk", Case.Typed), Case.Cjk);
  }
}

TEST(QueryRule, NothingTypedIsAnOperatorOrSql) {
  const struct {
    const char *Typed, *Shares;
  } Cases[] = {
      {"AC/DC (live)", "*ac *dc live"},
      {"it's", "*it *s"},
      {"MAYBE TOMORROW", "maybe tomorrow"},
      {"love MAYBE rung", "love maybe rung"},
      {"SENTENCE PARAGRAPH", "sentence paragraph"},
      {"ＭＡＹＢＥ", "maybe"},
      {"maybe", "maybe"},
      {"NEAR/3 x", "near *3 *x"},
      {"a NEAR/10 b", "*a near *10 *b"},
      {"ZONE:(h1) x", "zone *h1 *x"},
      {"ZONESPAN:(h1)", "zonespan *h1"},
      {"@fname x", "fname *x"},
      {"@@relaxed @* x", "relaxed *x"},
      {"-a !b ~c ^d$ =e f* <<g |h \"/3", "*a *b *c *d *e *f *g *h *3"},
      {"a\\b\\\\c\\", "*a *b *c"},
      {"x'; DROP TABLE shares; --", "*x drop table shares"},
      {"100%", "100"},
      {"(((x)))", "*x"},
      {"x & y | z", "*x *y *z"},
      {"a\0b", "*a *b"},
      {"\x1a", NoWord.c_str()},
      {"\x01\x02\x7f", NoWord.c_str()},
      {"", NoWord.c_str()},
      {"   \t ", NoWord.c_str()},
      {"!!! ??? ...", NoWord.c_str()},
  };
  for (const auto& Case : Cases) {
    const std::string Typed = Case.Typed == std::string_view("a\0b") ? std::string("a\0b", 3) : Case.Typed;
    EXPECT_EQ(Sent("shares", Typed), Case.Shares) << Case.Typed;
    // and no character of the syntax outside the rule's own parentheses, stars and bars
    const std::string Cjk = Sent("shares_cjk", Typed);
    EXPECT_EQ(Cjk.find_first_of("@!-~^$=<\"/\\'&;"), std::string::npos) << Cjk;
  }
}

TEST(QueryRule, AFieldLimitsEveryWord) {
  EXPECT_EQ(Sent("shares", "Брат 2", TField::Name), "@fname брат *2");
  EXPECT_EQ(Sent("shares_cjk", "олег", TField::Nick), "@nic (олег | олег*)");
  EXPECT_EQ(Sent("shares", "avi", TField::Ext), "@ext avi");
  EXPECT_EQ(Sent("shares", "LWPNACQDBZ", TField::Tth), "@tth lwpnacqdbz");
  EXPECT_EQ(Sent("shares", "!!", TField::Name), NoWord);
}

TEST(QueryRule, AQueryOfMoreThanItsLimitIsRefused) {
  std::string Kanji;
  for (std::size_t I = 0; I < TQueryRule::MaxCharacters; ++I)
    Kanji += "写";
  EXPECT_NE(Sent("shares", Kanji), "(too long)");
  EXPECT_EQ(Sent("shares", Kanji + "x"), "(too long)");
  EXPECT_EQ(Sent("shares", std::string(TQueryRule::MaxCharacters + 1, ' ')), "(too long)");
}

TEST(QueryRule, MarkingAsksForTheStartsOrPartsEachIndexFinds) {
  const struct {
    const char *Index, *Typed, *Marking;
  } Cases[] = {
      {"shares", "лучш me 写 \"get lucky\"", "лучш* me 写 \"get lucky\""},
      {"shares_cjk", "лучш me 写", "лучш* me 写"},
      {"shares_parts", "ригад me m", "*ригад* *me* m"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(RuleOf(Case.Index).Make(Case.Typed, TField::Name).Marking, Case.Marking) << Case.Typed;
}

// The entries of a list of the shipped configuration, read here with a pattern of their own: each range's
// first and last character, each single one, and what each folds to.
struct TListed {
  char32_t Code, Fold;
};
std::vector<TListed> Listed(std::string_view Key) {
  // The setting's lines: the one of the key, and those a backslash at the end of each joins to it.
  std::stringstream Lines(ShippedText());
  std::string Value;
  bool Joined = false;
  for (std::string Line; std::getline(Lines, Line);) {
    const std::size_t Start = Line.find_first_not_of(" \t");
    if (!Joined && (Start == std::string::npos || Line.compare(Start, Key.size(), Key) != 0 ||
                    Line.find('=') == std::string::npos))
      continue;
    if (!Joined) {
      if (!Value.empty())
        break; // the first of the key's settings only
      Line = Line.substr(Line.find('=') + 1);
    }
    Joined = !Line.empty() && Line.back() == '\\';
    Value += (Joined ? Line.substr(0, Line.size() - 1) : Line) + " ";
    if (!Joined)
      break;
  }
  EXPECT_FALSE(Value.empty()) << Key;
  // Each entry: a character (U+hex, or one ASCII letter or digit), "..", "->", "/2".
  const std::string Char = R"((?:U\+([0-9A-F]+)|([0-9A-Za-z])))";
  const std::regex Entry("\\s*" + Char + "(?:\\.\\." + Char + ")?(?:->" + Char + "(?:\\.\\." + Char + ")?)?(/2)?\\s*");
  std::vector<TListed> Out;
  std::stringstream Entries(Value);
  for (std::string Text; std::getline(Entries, Text, ',');) {
    std::smatch Found;
    if (Text.find_first_not_of(" \t") == std::string::npos)
      continue;
    EXPECT_TRUE(std::regex_match(Text, Found, Entry)) << Text;
    const auto At = [&](int Hex, int Letter, char32_t Otherwise) -> char32_t {
      if (Found[Hex].matched)
        return static_cast<char32_t>(std::stoul(Found[Hex].str(), nullptr, 16));
      return Found[Letter].matched ? static_cast<char32_t>(Found[Letter].str()[0]) : Otherwise;
    };
    const char32_t First = At(1, 2, 0), Last = At(3, 4, First), Target = At(5, 6, First);
    const bool Checker = Found[9].matched; // each first of a pair folds to the second
    Out.push_back({First, Checker ? First + 1 : Target});
    if (Last != First)
      Out.push_back({Last, Checker ? ((Last - First) % 2 == 0 ? Last + 1 : Last) : Target + (Last - First)});
  }
  return Out;
}

TEST(QueryRule, EveryCharacterIndexedOneByOneStandsAloneAtEveryEdgeOfItsList) {
  const auto Ngram = Listed("ngram_chars");
  ASSERT_GT(Ngram.size(), 100u);
  for (const TListed& Entry : Ngram) {
    const std::string Typed = "abc" + Utf8(std::u32string(1, Entry.Code)) + "de";
    const std::string Fold = Utf8(std::u32string(1, Entry.Fold));
    EXPECT_EQ(Sent("shares", Typed), "abc " + Fold + " *de") << std::hex << static_cast<unsigned>(Entry.Code);
    EXPECT_EQ(Sent("shares_cjk", Typed), "(abc | abc*) " + Fold + " de")
        << std::hex << static_cast<unsigned>(Entry.Code);
  }
}

TEST(QueryRule, EveryLetterOfTheCharsetMakesWordsAtEveryEdgeOfItsList) {
  const auto Letters = Listed("charset_table");
  ASSERT_GT(Letters.size(), 500u);
  for (const TListed& Entry : Letters) {
    // Three of the letter are a word of three letters; one is a word of one letter, found alone.
    const std::string One = Utf8(std::u32string(1, Entry.Fold));
    const std::string Typed = Utf8(std::u32string(3, Entry.Code));
    EXPECT_EQ(Sent("shares", Typed), One + One + One) << std::hex << static_cast<unsigned>(Entry.Code);
    EXPECT_EQ(Sent("shares", Utf8(std::u32string(1, Entry.Code))), "*" + One)
        << std::hex << static_cast<unsigned>(Entry.Code);
  }
}

TEST(QueryRule, EveryIgnoredCharacterIsDroppedAtEveryEdgeOfItsList) {
  const auto Ignored = Listed("ignore_chars");
  ASSERT_GT(Ignored.size(), 20u);
  for (const TListed& Entry : Ignored)
    EXPECT_EQ(Sent("shares", "ab" + Utf8(std::u32string(1, Entry.Code)) + "c"), "abc")
        << std::hex << static_cast<unsigned>(Entry.Code);
}

} // namespace
} // namespace tolvane::search

namespace tolvane::search {
namespace {

TEST(QueryRule, MarksTheWordsItFindsAsTheIndexMakesThem) {
  const struct {
    const char *Index, *Text, *Typed, *Marked;
  } Cases[] = {
      {"shares", "Jazz & Blues - Лучшее.mp3", "лучш", "Jazz & Blues - \x02Лучшее\x03.mp3"},
      {"shares", "Лучшее.txt лу", "лу", "Лучшее.txt \x02лу\x03"},
      {"shares", "旅行写真集", "写真", "旅行\x02写\x03\x02真\x03集"},
      {"shares", "ab写cd.txt", "ab",
       "\x02"
       "ab\x03写cd.txt"},
      {"shares", "Л\u0301учшее", "лучш", "\x02Л\u0301учшее\x03"},
      {"shares", "get lucky.mp3 luckyx", "\"get lucky\"", "\x02get\x03 \x02lucky\x03.mp3 luckyx"},
      {"shares", "ЁЛКИ 2.avi", "елки 2",
       "\x02ЁЛКИ\x03 \x02"
       "2\x03.avi"},
      {"shares_cjk", "Metallica - One", "met one", "\x02Metallica\x03 - \x02One\x03"},
      {"shares_parts", "Мультфильмы.avi", "льтф", "\x02Мультфильмы\x03.avi"},
      {"shares_parts", "Мультфильмы.avi", "ль", "\x02Мультфильмы\x03.avi"}, // a part of two letters
      {"shares_parts", "Мультфильмы.avi", "лм", "Мультфильмы.avi"},
      {"shares", "nothing here", "else", "nothing here"},
  };
  for (const auto& Case : Cases) {
    const TQueryRule& Rule = RuleOf(Case.Index);
    EXPECT_EQ(Rule.Mark(Case.Text, Rule.Make(Case.Typed, TField::Any), '\x02', '\x03'), Case.Marked) << Case.Text;
  }
}

} // namespace
} // namespace tolvane::search

namespace tolvane::search {
namespace {

TEST(QueryRule, AnIndexWhoseLettersAreSignsOfTheSyntaxGetsThemEscaped) {
  std::vector<TProblem> Problems;
  // "-" and "@" make words here; A folds to b, which folds on to c: A is sent as typed, for the index to fold
  const TSphinxConfig Config = TSphinxConfig::Parse("index x\n{\n\tcharset_table = a, c..x, z, -, @, A->b, b->c, "
                                                    "y->!\n\tmin_prefix_len = 3\n\texpand_keywords = 1\n}\n",
                                                    "test.conf", Problems);
  std::string Error;
  const auto Rule = MakeRule(Config, *Config.Find("index", "x"), Error);
  ASSERT_TRUE(Rule) << Error;
  EXPECT_EQ(Rule->Make("e-mail @home", TField::Any).Match, "e\\-mail \\@home");
  EXPECT_EQ(Rule->Make("Axe", TField::Any).Match, "Axe");
  EXPECT_EQ(Rule->Make("bxe", TField::Any).Match, "cxe");
  // y folds to what the index does not keep: sent as typed
  EXPECT_EQ(Rule->Make("yak", TField::Any).Match, "yak");
}

} // namespace
} // namespace tolvane::search
