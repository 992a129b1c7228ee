// ResultsTest.cpp - what a page shows of its results: each text escaped for where it goes, the magnet link,
// the matches of several databases in one order, a file shared by several users once, and the words found
// marked in a name that the feed cleaned.
#include "search/Results.h"
#include "search/Markup.h"

#include <gtest/gtest.h>

namespace tolvane::search {

bool operator==(const TMatch& A, const TMatch& B) {
  return A.Database == B.Database && A.Record == B.Record && A.Weight == B.Weight;
}

namespace {

TEST(Markup, TextReachesHtmlAsText) {
  const struct {
    const char *Text, *Html;
  } Cases[] = {
      {"<script>alert(1)</script>.mp3", "&lt;script&gt;alert(1)&lt;/script&gt;.mp3"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"&amp; Tom & Jerry's", "&amp;amp; Tom &amp; Jerry&#39;s"},
      {"a\x01"
       "b\x7f"
       "c\tz",
       "a\uFFFDb\uFFFDc\tz"},
      {"\xc2\x85", "\uFFFD"}, // a control character of Latin-1 (NEL)
      {"photo\u202Egpj.exe", "photo<span class=\"char\">U+202E</span>gpj.exe"},
      {"\u2066x\u2069", "<span class=\"char\">U+2066</span>x<span class=\"char\">U+2069</span>"},
      {"Лучшее 写真 😀", "Лучшее 写真 😀"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Html(Case.Text).Text(), Case.Html) << Case.Text;
}

TEST(Markup, UrlsSqlStringsAndMagnetLinks) {
  EXPECT_EQ(UrlComponent("Jazz & Blues - Лу.mp3"), "Jazz%20%26%20Blues%20-%20%D0%9B%D1%83.mp3");
  EXPECT_EQ(UrlComponent("a-b.c_d~e+f=g?h#i/j"), "a-b.c_d~e%2Bf%3Dg%3Fh%23i%2Fj");
  const struct {
    std::string Text;
    const char* Sql;
  } Strings[] = {
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"\\'", "'\\\\\\''"},
      {std::string("a\0b\x1a"
                   "c\x7f"
                   "d\n",
                   8),
       "'abcd'"},
      {"'); DROP TABLE x; --", "'\\'); DROP TABLE x; --'"},
      {"Лучшее", "'Лучшее'"},
  };
  for (const auto& Case : Strings)
    EXPECT_EQ(SqlString(Case.Text), Case.Sql) << Case.Text;
  const struct {
    const char *Hash, *Name, *Link;
  } Magnets[] = {
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ", "Кино\\Брат 2.avi",
       "magnet:?xt=urn:tree:tiger:LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ&dn=%D0%91%D1%80%D0%B0%D1%82%202.avi"},
      {"lwpnacqdbzryxw3vhjvcj64qbzngHOHHHZWCLNQ", "a&b=c.txt",
       "magnet:?xt=urn:tree:tiger:LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ&dn=a%26b%3Dc.txt"},
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ", "dir\\",
       "magnet:?xt=urn:tree:tiger:LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ"},
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN", "x", ""},   // 38 characters
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQQ", "x", ""}, // 40
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN1", "x", ""},  // 1 is no base32 digit
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN8", "x", ""},  // nor 8
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN@", "x", ""},  // the characters beside A, Z, a and z
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN[", "x", ""},
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN`", "x", ""},
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLN{", "x", ""},
      {"AZ27az27AZ27az27AZ27az27AZ27az27AZ27az2", "x",
       "magnet:?xt=urn:tree:tiger:AZ27AZ27AZ27AZ27AZ27AZ27AZ27AZ27AZ27AZ2&dn=x"},
      {"LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCL&Q", "x", ""},
      {"", "x", ""},
  };
  for (const auto& Case : Magnets)
    EXPECT_EQ(MagnetLink(Case.Hash, Case.Name), Case.Link) << Case.Hash;
}

TEST(Markup, TextsForTheLogStayOnOneLine) {
  EXPECT_EQ(LogTarget("/api/search?q=a b\"c%25\xd0\x9b\x01\x7f\n"), "/api/search?q=a%20b%22c%25%D0%9B%01%7F%0A");
  EXPECT_EQ(LogMessage("agent 10.0.0.2: \"Лу\"\r\nnext\x7f%"), "agent 10.0.0.2: \"Лу\"%0D%0Anext%7F%");
}

TEST(Results, MatchesOfEveryDatabaseInOneOrder) {
  const std::vector<std::vector<TMatch>> PerDatabase = {
      {{0, 5, 300}, {0, 2, 100}, {0, 9, 100}},
      {{1, 7, 300}, {1, 1, 200}},
      {},
      {{3, 4, 100}},
  };
  const auto Page = [&](std::size_t Offset, std::size_t Count) { return MergePage(PerDatabase, Offset, Count); };
  // by weight; then by the databases' order; then by record
  const std::vector<TMatch> All = {{0, 5, 300}, {1, 7, 300}, {1, 1, 200}, {0, 2, 100}, {0, 9, 100}, {3, 4, 100}};
  EXPECT_EQ(Page(0, 20), All);
  EXPECT_EQ(Page(0, 2), std::vector<TMatch>(All.begin(), All.begin() + 2));
  EXPECT_EQ(Page(2, 2), std::vector<TMatch>(All.begin() + 2, All.begin() + 4));
  EXPECT_EQ(Page(4, 20), std::vector<TMatch>(All.begin() + 4, All.end()));
  EXPECT_TRUE(Page(6, 20).empty());
  EXPECT_TRUE(Page(100, 20).empty());
}

TResult Shared(const char* Database, std::int64_t Record, const char* Tth, bool Gone = false) {
  TResult Result;
  Result.Database = Database;
  Result.Record = Record;
  Result.Share.Tth = Tth;
  Result.Share.Gone = Gone;
  return Result;
}

TEST(Results, AFileSharedBySeveralIsShownOnce) {
  std::vector<TResult> Results = {Shared("a", 1, "H1"), Shared("a", 2, ""),        Shared("b", 3, "H1"),
                                  Shared("a", 4, ""),   Shared("b", 5, "H2"),      Shared("a", 6, "H1"),
                                  Shared("a", 7, "H2"), Shared("a", 8, "H1", true)};
  const std::vector<TResult> Grouped = GroupByHash(std::move(Results));
  std::vector<std::string> Shown;
  for (const TResult& Result : Grouped) {
    std::string Line = Result.Database + std::to_string(Result.Record);
    for (const TResult& Other : Result.Also)
      Line += " " + Other.Database + std::to_string(Other.Record);
    Shown.push_back(Line);
  }
  // an empty hash text groups nothing, nor does a record that is gone
  EXPECT_EQ(Shown, (std::vector<std::string>{"a1 b3 a6", "a2", "a4", "b5 a7", "a8"}));
}

TEST(Results, MarksCarryOverToTheNameTheFeedCleaned) {
  const char Open = '\x02', Close = '\x03';
  const struct {
    const char *Name, *Marked, *Html;
  } Cases[] = {
      {"Jazz & Blues - Лучшее.mp3", "Jazz & Blues - \x02Лучшее\x03.mp3", "Jazz &amp; Blues - <mark>Лучшее</mark>.mp3"},
      // quotes blanked by the feed
      {"Don't Stop.mp3",
       "\x02"
       "Don\x03 t \x02Stop\x03.mp3",
       "<mark>Don</mark>&#39;t <mark>Stop</mark>.mp3"},
      {"\"it\".txt", " \x02it\x03 .txt", "&quot;<mark>it</mark>&quot;.txt"},
      // line ends and angle brackets removed by the feed
      {"first\r\nsecond.txt",
       "\x02"
       "firstsecond\x03.txt",
       "<mark>first</mark>\uFFFD\uFFFD<mark>second</mark>.txt"},
      {"<b>bold</b>.htm",
       "\x02"
       "bbold/b\x03.htm",
       "&lt;<mark>b</mark>&gt;<mark>bold</mark>&lt;<mark>/b</mark>&gt;.htm"},
      // control characters dropped by the feed; a tab sent to searchd as a blank
      {"bell\x07tab\tnul.log",
       "\x02"
       "belltab\x03 nul.log",
       "<mark>bell</mark>\uFFFD<mark>tab</mark>\tnul.log"},
      // an adjacent pair marked as one
      {"旅行写真集", "旅行\x02写真\x03集", "旅行<mark>写真</mark>集"},
      // nothing found; the whole found
      {"plain.txt", "plain.txt", "plain.txt"},
      {"word", "\x02word\x03", "<mark>word</mark>"},
      {"a\x01 b",
       "\x02"
       "a\x03 b",
       "<mark>a</mark>\uFFFD b"}, // a blank of the index's text, met by another character first
      // texts that do not match up: the name without marks
      {"abc", "\x02xyz\x03", "abc"},
      {"ab",
       "\x02"
       "abc\x03",
       "ab"},
      // hostile names stay text
      {"<script>x</script>", "\x02scriptx/script\x03",
       "&lt;<mark>script</mark>&gt;<mark>x</mark>&lt;<mark>/script</mark>&gt;"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(MarkName(Case.Name, Case.Marked, Open, Close).Text(), Case.Html) << Case.Name;
}

} // namespace
} // namespace tolvane::search
