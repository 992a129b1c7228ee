// ServiceTest.cpp - one search through the service and the pages, over searchd of the tests' own
// (FakeSearchd.h) and database files written here: what is sent, in which batches and how often, what a page
// and the API answer, and what neither ever shows.
#include "search/Pages.h"
#include "search/SearchService.h"
#include "search/ShareFile.h"

#include "FakeSearchd.h"
#include "TempFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tolvane::search {
namespace {

using test::TFakeLinks;

// Records 1 of office and home both carry Tth1, so when both match they come out as one result
// with the other under Also. Tth2 belongs to office 3 alone. The remaining records have an empty
// hash text, which joins nothing.
constexpr const char* Tth1 = "LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ";
constexpr const char* Tth2 = "QYJ7XGTC7JFZ2SNZRXSJWBLVTNTCLGEF2QTGOGA";

// Builds a fresh rule from a small configuration of Latin and Cyrillic letters and digits. With
// expand_keywords on, a word of three letters or more goes out as it is, which is why the tests
// expect MATCH('budget') with no star. Problems and Error are dropped, so a setting MakeRule
// refuses would show up only as an empty rule in the databases.
std::shared_ptr<const TQueryRule> Rule() {
  std::vector<TProblem> Problems;
  const TSphinxConfig Config = TSphinxConfig::Parse(
      "index x\n{\n\tcharset_table = 0..9, A..Z->a..z, a..z, U+410..U+42F->U+430..U+44F, U+430..U+44F\n"
      "\tmin_prefix_len = 3\n\texpand_keywords = 1\n}\n",
      "test.conf", Problems);
  std::string Error;
  return MakeRule(Config, *Config.Find("index", "x"), Error);
}

// Databases "office" and "home" on searchd 0, "remote" on searchd 1; records written in code page 1251.
struct TServiceFixture : ::testing::Test {
  // Declared before Service, so it is destroyed after it: the directory with the database files
  // outlives the service that reads them.
  tolvane::test::TTempDir Dir;
  TFakeLinks Links{2};
  // Read through this at the moment the service asks, not when it is built, so a test can switch
  // it on after SetUp without calling Make again.
  bool Stale = false;
  std::unique_ptr<TSearchService> Service;

  // Gives each test a service with the default limits. IndexFiles, OwnStale and Distributed are
  // read inside Make, so a test that changes one of them must call Make again for it to count.
  void SetUp() override { Make({}); }

  // IndexFiles: the index file of each database, for the service's own test of which are newer (where
  // OwnStale).
  std::vector<std::string> IndexFiles = {"", "", ""};
  // When set, Make hands the service an empty function in place of the Stale flag, and the times
  // of the files on disk decide.
  bool OwnStale = false;
  bool Distributed = false; // "home" is served by agents

  // Writes the three database files again and replaces the service. A file that a test removed is
  // therefore back afterwards, while Links is left alone: the fake indexes, their errors and the
  // batches already sent survive the call.
  void Make(TSearchLimits Limits) {
    TServed Served;
    // The positions here are the ones Links.Searchds uses: the first entry is answered by
    // Links.Searchds[0], the second by Links.Searchds[1].
    Served.Searchds = {{"127.0.0.1", 9306, ""}, {"10.0.0.2", 9306, ""}};
    const struct {
      const char* Name;
      std::size_t Searchd;
      std::vector<std::string> Records;
    } Databases[] = {
        {"office",
         0,
         {tolvane::test::Record("\xce\xeb\xe5\xe3", Tth1, "\xc1\xfe\xe4\xe6\xe5\xf2 2024.xls"), // Бюджет 2024.xls
          tolvane::test::Record("anna", "", "Notes.txt"), tolvane::test::Record("bob", Tth2, "Budget draft.doc")}},
        {"home",
         0,
         {tolvane::test::Record("kid", Tth1, "Holiday budget.xls"),
          tolvane::test::Record("kid", "", "<script>alert(1)</script>.mp3"),
          tolvane::test::Record("kid", "", "\"><img src=x onerror=alert(1)>.jpg"),
          tolvane::test::Record("kid", "", "&amp; \"it's\".txt"), tolvane::test::Record("kid", "", "photo\xfe.txt")}},
        {"remote", 1, {tolvane::test::Record("far", "", "Budget far.txt"), tolvane::test::Record("far", "", "README")}},
    };
    // A record's number is its place in Records counted from 1, so id 3 of office is "Budget
    // draft.doc" and any id above 3 lies past the end of that file.
    for (const auto& Database : Databases) {
      std::string Bytes;
      for (const std::string& Record : Database.Records)
        Bytes += Record;
      TDatabase Served1;
      Served1.Name = Database.Name;
      Served1.Searchd = Database.Searchd;
      Served1.Path = Dir.Write(std::string(Database.Name) + ".dat", Bytes);
      Served1.CodePage = 1251;
      Served1.Rule = Rule();
      Served1.File = std::make_shared<const TShareFile>(Served1.Path, 1251);
      // The number of databases added so far is this one's own place in IndexFiles: 0 for office,
      // 1 for home, 2 for remote. It has to be read before the push_back below. The one part
      // starts after 0 records, so its ids are the record numbers themselves.
      Served1.Parts = {{Served1.Name, 0, IndexFiles[Served.Databases.size()], false}};
      Served1.Distributed = Distributed && Served1.Name == "home";
      Served.Databases.push_back(std::move(Served1));
    }
    // A limit of 3000 ms is taken for the default and cut to 500 ms, so that a test with an agent
    // that stays down ends sooner. Other values pass through: 50 stays 50. A test cannot ask for
    // exactly 3000.
    Limits.RetryFor = std::chrono::milliseconds(Limits.RetryFor.count() == 3000 ? 500 : Limits.RetryFor.count());
    std::function<bool(const TDatabase&)> IsStale;
    if (!OwnStale)
      IsStale = [this](const TDatabase& Database) { return Stale && Database.Name == "home"; };
    Service = std::make_unique<TSearchService>(std::move(Served), Limits, IsStale);
  }

  // Returns a reference into Links, so a test can replace the whole entry or change one field.
  // Assigning a whole entry also clears an Error or Meta set earlier. The searchd must be the one
  // Make gives the database, 1 for remote and 0 for the others, or the entry sits where nobody
  // asks for it.
  test::TFakeIndex& Index(std::size_t Searchd, const std::string& Name) {
    return Links.Searchds[Searchd].Indexes[Name];
  }

  // Page counts from 1. Database is a position in Served().Databases, 0 for office, 1 for home and
  // 2 for remote; left empty, the search goes to all three.
  TSearchAnswer Search(const std::string& Query, std::size_t Page = 1, std::optional<std::size_t> Database = {},
                       TField Field = TField::Any) {
    return Service->Search({Query, Field, Database, Page}, Links);
  }

  // Asks Immediate first and passes to Respond only what it leaves open, so one helper serves for
  // refused requests and for real searches. The log lines are thrown away here; tests that check
  // the log call Search or Healthy themselves.
  THttpResponse Get(const std::string& Path, std::vector<std::pair<std::string, std::string>> Parameters) {
    const TSearchPages Pages(*Service);
    THttpRequest Request{"GET", Path, std::move(Parameters)};
    if (auto Immediate = Pages.Immediate(Request))
      return *Immediate;
    std::vector<std::string> Log;
    return Pages.Respond(Request, Links, Log);
  }
};

// Turns an answer into lines such as "home 1 Holiday budget.xls + office 1" or "office 4 (gone)",
// so that order, grouping and lost records are compared at once. Errors and weights are not in the
// lines and need checks of their own.
std::vector<std::string> Shown(const TSearchAnswer& Answer) {
  std::vector<std::string> Lines;
  for (const TResult& Result : Answer.Results) {
    std::string Line = Result.Database + " " + std::to_string(Result.Record) + " " +
                       (Result.Share.Gone ? std::string("(gone)") : Result.Share.Name);
    for (const TResult& Other : Result.Also)
      Line += " + " + Other.Database + " " + std::to_string(Other.Record);
    Lines.push_back(Line);
  }
  return Lines;
}

TEST_F(TServiceFixture, OneBatchForEachSearchdAndTheMatchesMergedByWeight) {
  // The weights mix the databases on purpose. Merged, the order is home 1 (300), office 3 (200),
  // remote 1 (150), office 1 (100), and office 1 then moves up under home 1.
  Index(0, "office") = {.Matches = {{3, 200}, {1, 100}}, .Total = 2};
  Index(0, "home") = {.Matches = {{1, 300}}, .Total = 41};
  Index(1, "remote") = {.Matches = {{1, 150}}, .Total = 1};
  const TSearchAnswer Answer = Search("budget");
  ASSERT_EQ(Answer.Status, TSearchAnswer::TStatus::Answered);
  // The sum of what the metas report, 2 + 41 + 1, not the number of rows received nor of results
  // after grouping. At 20 a page, 44 matches need 3 pages.
  EXPECT_EQ(Answer.Total, 44);
  EXPECT_EQ(Answer.Pages, 3u);
  // office 1 and home 1 share a hash text: one result, the heavier first
  EXPECT_EQ(Shown(Answer), (std::vector<std::string>{"home 1 Holiday budget.xls + office 1",
                                                     "office 3 Budget draft.doc", "remote 1 Budget far.txt"}));
  EXPECT_EQ(Answer.Results[0].Also[0].Share.Name, "Бюджет 2024.xls");
  // The nick is stored as four bytes of code page 1251 and must come out as UTF-8, for a record
  // that is only listed under Also as well.
  EXPECT_EQ(Answer.Results[0].Also[0].Share.Nick, "Олег");
  EXPECT_EQ(Answer.Results[0].Magnet, std::string("magnet:?xt=urn:tree:tiger:") + Tth1 + "&dn=Holiday%20budget.xls");
  // The query was "budget", yet "Holiday" is marked: the mark is the one the fake searchd
  // returned, which shows that its snippets are used here and not a marking made by the rule.
  EXPECT_EQ(Answer.Results[0].Marked.Text(), "<mark>Holiday</mark> budget.xls");
  // searchd 0: both databases in one batch, then the marks of each alone
  const auto& Sent = Links.Searchds[0].Sent;
  ASSERT_EQ(Sent.size(), 3u);
  // Two statements for each database. SHOW META tells of the query just before it on the
  // connection, so it has to follow its own SELECT directly.
  ASSERT_EQ(Sent[0].size(), 4u);
  EXPECT_EQ(Sent[0][0], "SELECT id, WEIGHT() FROM office WHERE MATCH('budget') ORDER BY WEIGHT() DESC, id ASC LIMIT 0, "
                        "20 OPTION max_matches=20, max_query_time=5000");
  EXPECT_EQ(Sent[0][1], "SHOW META");
  EXPECT_NE(Sent[0][2].find("FROM home "), std::string::npos);
  EXPECT_EQ(Sent[1][0].rfind("CALL SNIPPETS(('", 0), 0u);
  // One batch for the search and one for the marks of the single name found there.
  EXPECT_EQ(Links.Searchds[1].Sent.size(), 2u);
}

TEST_F(TServiceFixture, ADatabaseThatFailsIsNamedAndTheOthersAreAnswered) {
  Index(0, "office") = {.Matches = {{3, 200}}, .Error = "unknown local index 'office' in search request"};
  Index(0, "home") = {.Matches = {{1, 300}}};
  Index(1, "remote") = {.Matches = {{1, 150}}};
  const TSearchAnswer Answer = Search("budget");
  EXPECT_EQ(Shown(Answer), (std::vector<std::string>{"home 1 Holiday budget.xls", "remote 1 Budget far.txt"}));
  ASSERT_EQ(Answer.Errors.size(), 1u);
  EXPECT_EQ(Answer.Errors[0].Database, "office");
  // A fixed plain sentence for the reader; the wording that names the index stays in the log, as
  // checked at the end.
  EXPECT_EQ(Answer.Errors[0].Message, "its index is not served");
  // The failing statement ended its batch: what came after it was sent again, alone.
  const auto& Sent = Links.Searchds[0].Sent;
  // At least two and not exactly two, since the marks for home's result are asked for in a batch
  // of their own.
  ASSERT_GE(Sent.size(), 2u);
  EXPECT_EQ(Sent[0].size(), 4u);
  EXPECT_EQ(Sent[1].size(), 2u);
  EXPECT_NE(Sent[1][0].find("FROM home "), std::string::npos);
  // searchd's own words go to the log only
  EXPECT_NE(Answer.Log.at(0).find("unknown local index 'office'"), std::string::npos);
}

// FailTimes = 3 makes the fake fail three times and then answer; without it the error lasts. The
// three repeats have to fit into the 500 ms that Make leaves for retrying.
TEST_F(TServiceFixture, AStatementAnAgentCouldNotAnswerIsSentAgainWithinABound) {
  for (const std::string Lost :
       {"index office: agent 127.0.0.1:9313: connect() failed: 111",
        "index office: agent 127.0.0.1:9313: handshake failure (errno=104, msg=Connection reset "
        "by peer)",
        "index office: agent 127.0.0.1:9313: failed to receive reply header",
        "index office: agent 127.0.0.1:9313: agent closed connection"}) {
    // The fake keeps what it was sent from one round to the next, so the list is emptied before
    // each message for the count of five to hold.
    Links.Searchds[0].Sent.clear();
    Index(0, "office") = {.Matches = {{3, 200}}, .Error = Lost, .FailTimes = 3};
    const TSearchAnswer Answer = Search("budget", 1, 0);
    EXPECT_TRUE(Answer.Errors.empty()) << Lost;
    EXPECT_EQ(Links.Searchds[0].Sent.size(), 4u + 1u) << Lost; // three failures, the answer, the marks
  }
  const std::string AgentDown = "index office: agent 127.0.0.1:9313: connect() failed: 111";
  Index(0, "office") = {.Matches = {{3, 200}}, .Error = AgentDown, .FailTimes = 3};
  Links.Searchds[0].Sent.clear();
  // Home shares the searchd with office but is not asked in the search below, which names database
  // 0, so its match must not turn up there. It does turn up in the last search of this test.
  Index(0, "home") = {.Matches = {{1, 100}}};
  TSearchAnswer Answer = Search("budget", 1, 0);
  EXPECT_TRUE(Answer.Errors.empty());
  EXPECT_EQ(Shown(Answer), (std::vector<std::string>{"office 3 Budget draft.doc"}));
  EXPECT_EQ(Links.Searchds[0].Sent.size(), 4u + 1u); // three failures, the answer, the marks

  // An agent that stays down fails its database once the bound is past, and the others are answered.
  Index(0, "office") = {.Matches = {{3, 200}}, .Error = AgentDown};
  Index(1, "remote") = {.Matches = {{1, 150}}};
  // Make replaces the service but not the fake indexes set above. A bound of 50 ms is not the
  // default, so it is kept as it is.
  Make({.RetryFor = std::chrono::milliseconds(50)});
  Answer = Search("budget");
  ASSERT_EQ(Answer.Errors.size(), 1u);
  EXPECT_EQ(Answer.Errors[0].Message, "a search server of it does not answer");
  // Home 1, whose entry was set further up, and remote 1. The agent lost by office takes neither
  // of them away, though home is served by the same searchd.
  EXPECT_EQ(Shown(Answer).size(), 2u);
}

TEST_F(TServiceFixture, ASearchdThatDoesNotAnswer) {
  Index(1, "remote") = {.Matches = {{1, 150}}};
  Links.Searchds[0].Down = "Can't connect to server on '127.0.0.1' (111)";
  TSearchAnswer Answer = Search("budget");
  EXPECT_EQ(Answer.Status, TSearchAnswer::TStatus::Answered);
  EXPECT_EQ(Shown(Answer), (std::vector<std::string>{"remote 1 Budget far.txt"}));
  // Two errors for one silent searchd, because they are counted by database: office and home both
  // live on searchd 0.
  ASSERT_EQ(Answer.Errors.size(), 2u);
  EXPECT_EQ(Answer.Errors[0].Message, "its search server does not answer");
  Links.Searchds[1].Down = "Lost connection to server during query";
  // With no searchd left to answer, the whole search is Down instead of an empty result with a
  // list of errors. One answering searchd, as above, is enough for Answered.
  EXPECT_EQ(Search("budget").Status, TSearchAnswer::TStatus::Down);
  EXPECT_EQ(Search("budget", 1, 1).Status, TSearchAnswer::TStatus::Down);
  EXPECT_EQ(Get("/api/search", {{"q", "budget"}}).Status, 503);
  EXPECT_EQ(Get("/health", {}).Status, 503);
  // The same service answers again at once, so an earlier failure is not remembered.
  Links.Searchds[0].Down = Links.Searchds[1].Down = "";
  EXPECT_EQ(Get("/health", {}).Status, 200);
}

TEST_F(TServiceFixture, PagesAskForAsManyMatchesAsTheyShow) {
  // Weights fall from 999 to 970, so the order of the matches is the order of their records and a
  // row's record number shows which page it belongs to.
  for (std::int64_t Record = 1; Record <= 30; ++Record)
    Index(0, "office").Matches.push_back({Record, 1000 - Record});
  Index(0, "office").Total = 5000;
  TSearchAnswer Answer = Search("budget", 3, 0);
  // Page 3 of 20 asks for rows 0 to 59 and not for 40 to 59. When several databases are merged, a
  // database cannot know which of its rows fall on the page, so it has to give its best ones from
  // the start.
  EXPECT_NE(Links.Searchds[0].Sent[0][0].find("LIMIT 0, 60 OPTION max_matches=60,"), std::string::npos);
  EXPECT_EQ(Answer.Total, 5000);
  // The total stays as reported, but at most 1000 matches can be paged through, which makes 1000 /
  // 20 = 50 pages instead of 250.
  EXPECT_EQ(Answer.Shown, 1000u);
  EXPECT_EQ(Answer.Pages, 50u);
  EXPECT_EQ(Service->MaxPage(), 50u);
  // records 1 to 3 are in the file, the others past its end
  EXPECT_TRUE(Answer.Results.empty()); // the fake has only 30 matches
  Answer = Search("budget", 2, 0);
  // Rows 21 to 30 of the 30 the fake holds. Record 21 has no place in a file of three records, so
  // it is shown as gone instead of being left out.
  ASSERT_EQ(Answer.Results.size(), 10u);
  EXPECT_EQ(Answer.Results[0].Record, 21);
  EXPECT_TRUE(Answer.Results[0].Share.Gone);
  Answer = Search("budget", 1, 0);
  EXPECT_EQ(Shown(Answer)[0], "office 1 Бюджет 2024.xls");
  // a record number no file has (searchd's ids start at 1)
  Index(0, "office") = {.Matches = {{0, 100}}};
  EXPECT_EQ(Shown(Search("budget", 1, 0)), std::vector<std::string>{"office 0 (gone)"});
  // Answer still holds the first page from before, since the search for record 0 was not stored in
  // it. Its fourth row is record 4, the first one past the end of the file.
  EXPECT_EQ(Shown(Answer)[3], "office 4 (gone)");

  // Page 3 would need 60 rows, but the limit of 50 cuts both LIMIT and max_matches.
  Make({.MaxResults = 50});
  Search("budget", 3, 0);
  // The last batch sent is the search itself: one match does not reach page 3, so there is no name
  // to ask marks for.
  EXPECT_NE(Links.Searchds[0].Sent.back()[0].find("LIMIT 0, 50 OPTION max_matches=50,"), std::string::npos)
      << Links.Searchds[0].Sent.back()[0];
}

TEST_F(TServiceFixture, NothingIsSentForNoWordNorForTooLongAQuery) {
  EXPECT_EQ(Search("!!! ??").Status, TSearchAnswer::TStatus::NoWord);
  EXPECT_EQ(Search("").Status, TSearchAnswer::TStatus::NoWord);
  // 300 letters are over the limit of 256 characters that the pages name in their message.
  EXPECT_EQ(Search(std::string(300, 'a')).Status, TSearchAnswer::TStatus::TooLong);
  EXPECT_TRUE(Links.Searchds[0].Sent.empty());
  EXPECT_TRUE(Links.Searchds[1].Sent.empty());
}

TEST_F(TServiceFixture, ADatabaseFileThatCannotBeReadAndOneNewerThanItsIndex) {
  Index(0, "home") = {.Matches = {{2, 100}}};
  Stale = true;
  TSearchAnswer Answer = Search("script", 1, 1);
  EXPECT_EQ(Answer.Stale, std::vector<std::string>{"home"});
  // Removed while the service is running and after a search that could read it, so the next search
  // has to notice the loss by itself.
  std::filesystem::remove(Service->Served().Databases[1].Path);
  Answer = Search("script", 1, 1);
  ASSERT_EQ(Answer.Errors.size(), 1u);
  EXPECT_EQ(Answer.Errors[0].Message, "its database file cannot be read");
  // The match is kept even though its record cannot be read: the reader sees that something was
  // found, and the error says why it has no name.
  EXPECT_EQ(Shown(Answer), std::vector<std::string>{"home 2 (gone)"});
}

TEST_F(TServiceFixture, WhatSearchdSaysOfAFailureInPlainWords) {
  // The last two messages both begin with the index, but only the one that tells of an agent is
  // put down to a search server. Whatever fits no known case becomes "the search failed".
  const struct {
    const char *Said, *Plain;
  } Cases[] = {{"unknown local index 'office' in search request", "its index is not served"},
               {"no such index 'office'", "its index is not served"},
               {"no enabled local indexes to search", "its index is not served"},
               {"index office: agent 10.0.0.3:9312: query timed out", "a search server of it does not answer"},
               {"index office: query too complex, not enough stack", "the search failed"}};
  for (const auto& Case : Cases) {
    Index(0, "office") = {.Matches = {}, .Error = Case.Said};
    const TSearchAnswer Answer = Search("budget", 1, 0);
    ASSERT_EQ(Answer.Errors.size(), 1u);
    EXPECT_EQ(Answer.Errors[0].Message, Case.Plain) << Case.Said;
  }
}

TEST_F(TServiceFixture, ABatchThatEndsWithoutAWordOrWithAFailedMeta) {
  Index(0, "home") = {.Matches = {{1, 100}}};
  // The SELECT is answered and the SHOW META after it is not. Office comes first in the batch, so
  // home's statements are left over and have to be sent again.
  Index(0, "office") = {.Matches = {{1, 100}}, .Meta = test::TFakeIndex::TMeta::Missing};
  Index(1, "remote") = {.Matches = {{1, 50}}};
  TSearchAnswer Answer = Search("budget", 1, {});
  ASSERT_EQ(Answer.Errors.size(), 1u);
  EXPECT_EQ(Answer.Errors[0].Database, "office");
  // The rows of a database whose meta is missing are dropped with it. Office 1 shares its hash
  // with home 1, so a row kept by mistake would show below as "+ office 1".
  EXPECT_EQ(Answer.Errors[0].Message, "the search failed");
  EXPECT_NE(Answer.Log.at(0).find("searchd answered no result"), std::string::npos);
  // ... and those after it were sent again, and answered
  EXPECT_EQ(Shown(Answer), (std::vector<std::string>{"home 1 Holiday budget.xls", "remote 1 Budget far.txt"}));
  EXPECT_EQ(Links.Searchds[0].Sent.size(), 3u); // both, home again, the marks of home
  // ... and so does the last statement of its batch, which leaves none to send again
  const TSearchAnswer Alone = Search("budget", 1, 0);
  ASSERT_EQ(Alone.Errors.size(), 1u);
  EXPECT_EQ(Alone.Errors[0].Database, "office");
  EXPECT_TRUE(Alone.Results.empty());
  Links.Searchds[0].Sent.clear();
  // Changes the meta only; the match set above stays, so the rows again arrive before the failure.
  Index(0, "office").Meta = test::TFakeIndex::TMeta::Fails;
  Answer = Search("budget", 1, {});
  ASSERT_EQ(Answer.Errors.size(), 1u);
  EXPECT_EQ(Answer.Errors[0].Database, "office");
  EXPECT_EQ(Shown(Answer), (std::vector<std::string>{"home 1 Holiday budget.xls", "remote 1 Budget far.txt"}));
  // a meta of too few columns tells no total
  Index(0, "office") = {.Matches = {{1, 100}}, .Total = 7, .Meta = test::TFakeIndex::TMeta::OneColumn};
  // A short meta is no failure of the database. It only leaves the total at 0, although the fake
  // was given 7.
  EXPECT_EQ(Search("budget", 1, 0).Total, 0);
  // a row of too few columns is no match
  Index(0, "office") = {.Matches = {{1, 100}, {3, 50}}};
  Index(0, "office").OneColumn = true;
  EXPECT_TRUE(Search("budget", 1, 0).Results.empty());
}

TEST_F(TServiceFixture, MarksThatCannotBeHad) {
  Index(0, "office") = {.Matches = {{1, 100}, {3, 50}}};
  Links.Searchds[0].SnippetsError = "index office: snippets failed";
  TSearchAnswer Answer = Search("budget", 1, 0);
  EXPECT_EQ(Answer.Results.at(0).Marked.Text(), "Бюджет 2024.xls");
  EXPECT_NE(Answer.Log.at(0).find("marking in office: index office: snippets failed"), std::string::npos);
  // Missing marks cost the reader nothing but the marks: the names are shown plain, the search
  // counts as complete, and the reason goes to the log.
  EXPECT_TRUE(Answer.Errors.empty());
  Links.Searchds[0].SnippetsError.clear();
  Links.Searchds[0].SnippetsLost = true;
  Answer = Search("budget", 1, 0);
  EXPECT_EQ(Answer.Results.at(0).Marked.Text(), "Бюджет 2024.xls");
  EXPECT_NE(Answer.Log.at(0).find("marking in office: Lost connection"), std::string::npos);
  // These switches stay on in the fake until they are turned off, and a lost connection would hide
  // the case of too few rows tested next.
  Links.Searchds[0].SnippetsLost = false;
  for (const int Rows : {0, 1}) {
    Links.Searchds[0].SnippetRows = Rows; // fewer rows than names, and rows without a column
    Answer = Search("budget", 1, 0);
    // The second of two names. With one row or none returned there is nothing for it, so it must
    // fall back to the plain name and not take the marks of another.
    EXPECT_EQ(Answer.Results.at(1).Marked.Text(), "Budget draft.doc");
  }
}

TEST_F(TServiceFixture, NamesOfADatabaseServedByAgentsAreMarkedHere) {
  Distributed = true;
  // SetUp built the service before Distributed was set, so it has to be built again.
  Make({});
  Index(0, "home") = {.Matches = {{1, 100}, {9, 50}}};
  const TSearchAnswer Answer = Search("holiday", 1, 1);
  // Here the rule does the marking, so the word marked is the one typed: "holiday" finds "Holiday"
  // by the folding of the index. Record 9 is past home's five records and has no name to mark.
  EXPECT_EQ(Answer.Results.at(0).Marked.Text(), "<mark>Holiday</mark> budget.xls");
  EXPECT_TRUE(Answer.Results.at(1).Share.Gone);
  // no snippets asked of searchd
  EXPECT_EQ(Links.Searchds[0].Sent.size(), 1u);
}

TEST_F(TServiceFixture, ADatabaseFileNewerThanItsIndexFile) {
  const std::string Older = Dir.Write("older.sph", ""), Newer = Dir.Write("newer.sph", "");
  const auto Now = std::filesystem::file_time_type::clock::now();
  // One index file is put an hour back and the other an hour ahead, so the database files that
  // Make writes now fall clearly between them, however coarse the file times are.
  std::filesystem::last_write_time(Older, Now - std::chrono::hours(1));
  std::filesystem::last_write_time(Newer, Now + std::chrono::hours(1));
  IndexFiles = {Older, Newer, Dir.Path().string() + "/missing.sph"};
  OwnStale = true;
  Make({});
  // a database whose file is gone is not said to be newer
  std::filesystem::remove(Service->Served().Databases[1].Path);
  IndexFiles[1] = Older;
  // Make writes the file of home again, which is why it has to be removed once more below.
  // Removing it after Make also means the times must be compared at the search and not when the
  // service is built.
  Make({});
  std::filesystem::remove(Service->Served().Databases[1].Path);
  for (const char* Name : {"office", "home", "remote"})
    Index(Name == std::string("remote") ? 1 : 0, Name) = {.Matches = {{1, 100}}};
  // Office is newer than its index file by an hour. Home has an old index file but no database
  // file, and remote has no index file; without both files there is nothing to compare, so neither
  // is named.
  EXPECT_EQ(Search("budget").Stale, std::vector<std::string>{"office"});
}

// Stricter than a search, which is still answered while one searchd is left: here a single failing
// one makes the service unhealthy.
TEST_F(TServiceFixture, HealthIsEverySearchdAnswering) {
  const TSearchPages Pages(*Service);
  std::vector<std::string> Log;
  EXPECT_TRUE(Service->Healthy(Links, Log));
  Links.Searchds[1].StatusError = "unknown command";
  EXPECT_FALSE(Service->Healthy(Links, Log));
  // Exactly one line, so neither the healthy check before nor the searchd that answered wrote
  // anything.
  EXPECT_EQ(Log, std::vector<std::string>{"searchd 10.0.0.2:9306: unknown command"});
  EXPECT_EQ(Pages.Respond({"GET", "/health", {}}, Links, Log).Status, 503);
}

TEST_F(TServiceFixture, RequestsThatCannotBeTakenAre400AndSendNothing) {
  // Each message repeats the value as typed. A page must be a number from end to end, so "2x" is
  // refused as well as one too large to hold. UTF-8 is checked in the names of parameters too. The
  // last page, 50, is the 1000 matches divided by 20.
  const struct {
    std::vector<std::pair<std::string, std::string>> Parameters;
    const char* Error;
  } Cases[] = {
      {{{"q", "x"}, {"db", "nowhere"}}, "There is no database \"nowhere\"."},
      {{{"q", "x"}, {"field", "title"}}, "There is no field \"title\": any, name, nick, ext or tth."},
      {{{"q", "x"}, {"page", "0"}}, "There is no page 0: pages go from 1 to 50."},
      {{{"q", "x"}, {"page", "51"}}, "There is no page 51: pages go from 1 to 50."},
      {{{"q", "x"}, {"page", "-1"}}, "There is no page -1: pages go from 1 to 50."},
      {{{"q", "x"}, {"page", "2x"}}, "There is no page 2x: pages go from 1 to 50."},
      {{{"q", "x"}, {"page", "99999999999999999999999"}},
       "There is no page 99999999999999999999999: pages go from 1 to 50."},
      {{{"q", "\xff"}}, "The request is not valid UTF-8."},
      {{{"q", "\xed\xa0\x80"}}, "The request is not valid UTF-8."}, // a lone surrogate
      {{{"q", "x"}, {"\xc0\xaf", "y"}}, "The request is not valid UTF-8."},
      {{{"q", std::string(257, 'x')}}, "The query is longer than 256 characters: make it shorter."},
  };
  for (const auto& Case : Cases) {
    const THttpResponse Api = Get("/api/search", Case.Parameters);
    EXPECT_EQ(Api.Status, 400);
    EXPECT_EQ(Api.ContentType, "application/json");
    EXPECT_EQ(nlohmann::json::parse(Api.Body).at("error"), Case.Error);
    const THttpResponse Page = Get("/", Case.Parameters);
    EXPECT_EQ(Page.Status, 400);
    // The page carries the message escaped, with &quot; around nowhere, so the expected text goes
    // through Html first; the JSON above holds it as it is.
    EXPECT_NE(Page.Body.find(Html(Case.Error).Text()), std::string::npos) << Case.Error;
  }
  EXPECT_TRUE(Links.Searchds[0].Sent.empty());
  // an empty field or page is the default one
  Index(0, "office") = {.Matches = {{2, 100}}};
  EXPECT_EQ(Get("/api/search", {{"q", "x"}, {"db", "office"}, {"field", ""}, {"page", ""}}).Status, 200);
}

TEST_F(TServiceFixture, HostileNamesAreTextOnThePageAndExactInTheJson) {
  Index(0, "home") = {.Matches = {{2, 400}, {3, 300}, {4, 200}, {5, 100}}};
  THttpResponse Page = Get("/", {{"q", "x"}, {"db", "home"}, {"unknown", "y"}});
  ASSERT_EQ(Page.Status, 200);
  // The marks stand inside the names, as in &lt;<mark>script</mark>&gt;, and would split the texts
  // looked for below. They are taken out first, so that what remains is the name as the page
  // escapes it.
  for (const std::string Mark : {"<mark>", "</mark>"})
    for (std::size_t At; (At = Page.Body.find(Mark)) != std::string::npos;)
      Page.Body.erase(At, Mark.size());
  EXPECT_EQ(Page.Body.find("<script>alert"), std::string::npos);
  EXPECT_EQ(Page.Body.find("<img"), std::string::npos);
  EXPECT_NE(Page.Body.find("&lt;script&gt;alert(1)&lt;/script&gt;.mp3"), std::string::npos);
  EXPECT_NE(Page.Body.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;.jpg"), std::string::npos);
  // A name that already contains "&amp;" is escaped once more, so the browser shows the five
  // characters the user gave the file and not a single "&".
  EXPECT_NE(Page.Body.find("&amp;amp; &quot;it&#39;s&quot;.txt"), std::string::npos);
  const auto Json = nlohmann::json::parse(Get("/api/search", {{"q", "x"}, {"db", "home"}}).Body);
  // The last name was stored with the byte FE, which in code page 1251 is the letter whose UTF-8
  // form is D1 8E.
  const std::vector<std::string> Names = {"<script>alert(1)</script>.mp3", "\"><img src=x onerror=alert(1)>.jpg",
                                          "&amp; \"it's\".txt", "photo\xd1\x8e.txt"};
  ASSERT_EQ(Json.at("results").size(), Names.size());
  for (std::size_t I = 0; I < Names.size(); ++I) {
    EXPECT_EQ(Json["results"][I]["name"], Names[I]);
    // "name" holds the exact name, which a client has to escape itself, while "marked" is already
    // HTML and must not contain a raw tag from the name.
    EXPECT_EQ(Json["results"][I]["marked"].get<std::string>().find("<script"), std::string::npos);
  }
  EXPECT_EQ(Json["results"][0]["ext"], "mp3");
  EXPECT_EQ(Json["results"][0]["database"], "home");
  EXPECT_EQ(Json["results"][0]["record"], 2);
  EXPECT_EQ(Json["query"], "x");
  // No total was given to the fake for home, so the number of its matches, four, is reported.
  EXPECT_EQ(Json["total"], 4);
}

TEST_F(TServiceFixture, WhatThePageSaysOfItsResults) {
  // Equal weights leave the order to the record numbers, so page 2 starts with record 21. The file
  // of office has three records, so the whole of that page is gone ones.
  for (std::int64_t Record = 1; Record <= 40; ++Record)
    Index(0, "office").Matches.push_back({Record, 100});
  Index(0, "office").Total = 1234;
  Stale = true;
  Index(0, "home") = {.Matches = {}, .Error = "index home: agent 10.0.0.3:9312: query timed out"};
  const auto Json = nlohmann::json::parse(Get("/api/search", {{"q", "budget"}}).Body);
  // Only home is listed: remote has not been set up yet, and an index that merely finds nothing is
  // no error.
  EXPECT_EQ(Json["errors"],
            nlohmann::json::parse(R"([{"database": "home", "message": "a search server of it does not answer"}])"));
  EXPECT_EQ(Json["results"][1]["ext"], "txt");
  // a name without an extension
  Index(1, "remote") = {.Matches = {{2, 10}}};
  const std::string Readme = Get("/", {{"q", "readme"}, {"db", "remote"}}).Body;
  EXPECT_NE(Readme.find("<div class=\"about\">shared by"), std::string::npos) << Readme;
  // Empties remote again; its one match would otherwise raise the total expected below from 1,234
  // to 1,235.
  Index(1, "remote") = {};
  const std::string Body = Get("/", {{"q", "budget"}, {"page", "2"}}).Body;
  // The link to page 1 leaves the page number out, as it is the default, and the "&" between
  // parameters is escaped inside href. Both 1,234 and 1,000 appear because the total is over the
  // limit of what can be paged through.
  for (const char* Said : {"1,234 files found, showing the first 1,000.", "Page 2 of 50",
                           "href=\"./?q=budget\">Previous</a>", "href=\"./?q=budget&amp;page=3\">Next</a>",
                           "home could not be searched: a search server of it does not answer.",
                           "Record 21 of office is no longer in its database."})
    EXPECT_NE(Body.find(Said), std::string::npos) << Said;
  // searchd's own message reaches no page
  EXPECT_EQ(Body.find("timed out"), std::string::npos);
  // The address of the agent is in searchd's message only, so finding it here would mean the raw
  // text had reached the page.
  EXPECT_EQ(Body.find("10.0.0.3"), std::string::npos);
  // the field stays in the pages' links; a page past the last one says so
  const std::string Named = Get("/", {{"q", "budget"}, {"field", "name"}, {"db", "office"}, {"page", "2"}}).Body;
  EXPECT_NE(Named.find("href=\"./?q=budget&amp;field=name&amp;db=office&amp;page=3\">Next</a>"), std::string::npos);
  // Three matches fill one page, so page 4, which would start at the 61st, is a valid number with
  // nothing on it. It gets a sentence of its own and is not refused like page 51.
  Index(0, "office").Matches.resize(3);
  Index(0, "office").Total = 3;
  EXPECT_NE(Get("/", {{"q", "budget"}, {"db", "office"}, {"page", "4"}}).Body.find("This page is past the last one."),
            std::string::npos);
  const std::string NoWord = Get("/", {{"q", "?!"}}).Body;
  EXPECT_NE(NoWord.find("Type a word to search for."), std::string::npos);
  const auto NoWordJson = nlohmann::json::parse(Get("/api/search", {{"q", "?!"}}).Body);
  // Nothing to search for is told under "message" with a total of 0, not under "error" as for a
  // request that cannot be taken.
  EXPECT_EQ(NoWordJson["message"], "Type a word to search for.");
  EXPECT_EQ(NoWordJson["total"], 0);
}

TEST_F(TServiceFixture, WhatNeedsNoSearchd) {
  const TSearchPages Pages(*Service);
  const struct {
    const char *Method, *Path;
    int Status;
    const char* Type;
  } Cases[] = {{"GET", "/style.css", 200, "text/css; charset=utf-8"},
               {"HEAD", "/search.js", 200, "text/javascript; charset=utf-8"},
               {"GET", "/favicon.ico", 404, "application/json"},
               {"GET", "/api/search/", 404, "application/json"},
               {"POST", "/api/search", 405, "application/json"},
               {"DELETE", "/", 405, "application/json"}};
  // An unknown path gives 404 and a known one with another method 405. A slash at the end makes
  // "/api/search/" a different, unknown path.
  for (const auto& Case : Cases) {
    const auto Response = Pages.Immediate({Case.Method, Case.Path, {}});
    ASSERT_TRUE(Response) << Case.Path;
    EXPECT_EQ(Response->Status, Case.Status) << Case.Path;
    EXPECT_EQ(Response->ContentType, Case.Type) << Case.Path;
  }
  // These three need searchd, so Immediate returns nothing and leaves them to Respond.
  for (const char* Path : {"/", "/api/search", "/health"})
    EXPECT_FALSE(Pages.Immediate({"GET", Path, {}})) << Path;
  EXPECT_EQ(Pages.Busy().Status, 503);
  THttpResponse Any;
  TSearchPages::AddCommonHeaders(Any);
  // Under default-src 'self' a browser runs no script and applies no style written into the page
  // itself, so both have to stay in files of their own, /search.js and /style.css.
  EXPECT_NE(std::find(Any.Headers.begin(), Any.Headers.end(),
                      std::pair<std::string, std::string>{"Content-Security-Policy", "default-src 'self'"}),
            Any.Headers.end());
  EXPECT_NE(std::find(Any.Headers.begin(), Any.Headers.end(),
                      std::pair<std::string, std::string>{"X-Content-Type-Options", "nosniff"}),
            Any.Headers.end());
}

} // namespace
} // namespace tolvane::search

namespace tolvane::search {
namespace {

// A database of six records in three parts (records 1-2, 3-4, 5-6), and one of one record, whole.
struct TPartsFixture : ::testing::Test {
  tolvane::test::TTempDir Dir;
  TFakeLinks Links{1};
  std::unique_ptr<TSearchService> Service;

  void SetUp() override {
    TServed Served;
    Served.Searchds = {{"127.0.0.1", 9306, ""}};
    std::string Bytes;
    // The number in each name is the number of its record, so a part whose ids are counted from
    // the wrong start would show the wrong name.
    for (int Record = 1; Record <= 6; ++Record)
      Bytes += tolvane::test::Record("n", "", "common " + std::to_string(Record) + ".txt");
    TDatabase Big;
    Big.Name = "big";
    Big.Path = Dir.Write("big.dat", Bytes);
    Big.CodePage = 1252;
    Big.Rule = Rule();
    Big.File = std::make_shared<const TShareFile>(Big.Path, 1252);
    // The second value is the number of records before the part: 0, 2 and 4. Id 2 of big_part3 is
    // therefore record 4 + 2 = 6. The last value asks for the shared IDF, so that weights from
    // different parts can be compared.
    for (int Part = 0; Part < 3; ++Part)
      Big.Parts.push_back({"big_part" + std::to_string(Part + 1), 2 * Part, "", true});
    // A copy, so code page, rule and searchd are the same; whatever ties it to the data of big
    // (name, path, file and parts) has to be replaced below.
    TDatabase Small = Big;
    Small.Name = "small";
    Small.Path = Dir.Write("small.dat", tolvane::test::Record("n", "", "common small.txt"));
    Small.File = std::make_shared<const TShareFile>(Small.Path, 1252);
    Small.Parts = {{"small", 0, "", false}};
    Served.Databases = {Big, Small};
    Service = std::make_unique<TSearchService>(std::move(Served), TSearchLimits{});
  }
  test::TFakeIndex& Index(const std::string& Name) { return Links.Searchds[0].Indexes[Name]; }
};

TEST_F(TPartsFixture, ThePartsOfADatabaseAreSearchedAtOnceAsOneIndex) {
  Index("big_part1") = {.Matches = {{2, 100}, {1, 50}}, .Total = 2};
  Index("big_part2") = {.Matches = {{1, 100}}, .Total = 1};
  Index("big_part3") = {.Matches = {{2, 300}, {1, 100}}, .Total = 2};
  Index("small") = {.Matches = {{1, 100}}};
  const TSearchAnswer Answer = Service->Search({"common", TField::Any, {}, 1}, Links);
  EXPECT_TRUE(Answer.Errors.empty());
  // 2 + 1 + 2 from the parts and 1 from small, whose total the fake takes from its single match.
  EXPECT_EQ(Answer.Total, 6);
  // each part's ids counted from the records before it; equal weights by record, the databases' order first
  std::vector<std::string> Shown;
  for (const TResult& Result : Answer.Results)
    Shown.push_back(Result.Database + " " + std::to_string(Result.Record) + " " + Result.Share.Name);
  // Record 6 leads with 300. At 100 come records 2, 3 and 5 of big, from three different parts,
  // then small as the later database, and record 1 with 50 is last.
  EXPECT_EQ(Shown, (std::vector<std::string>{"big 6 common 6.txt", "big 2 common 2.txt", "big 3 common 3.txt",
                                             "big 5 common 5.txt", "small 1 common small.txt", "big 1 common 1.txt"}));
  // one lane a part, each on its own connection, part 1 with the whole database beside it; the shared IDF asked for
  std::vector<std::string> Selects;
  // Batches that ask for marks are passed over. In the others every second statement is a SHOW
  // META, hence the step of two; the index is the text between "FROM " and " WHERE", with "+idf"
  // added where the shared IDF is asked for.
  for (const auto& Batch : Links.Searchds[0].Sent)
    if (Batch[0].rfind("SELECT", 0) == 0) {
      std::string Indexes;
      for (std::size_t I = 0; I < Batch.size(); I += 2)
        Indexes += Batch[I].substr(Batch[I].find("FROM ") + 5, Batch[I].find(" WHERE") - Batch[I].find("FROM ") - 5) +
                   (Batch[I].find(", global_idf=1, idf='plain'") != std::string::npos ? "+idf " : " ");
      Selects.push_back(Indexes);
    }
  // The parts are searched at the same time, so the order in which their batches arrive is not
  // fixed and must not decide the test.
  std::sort(Selects.begin(), Selects.end());
  EXPECT_EQ(Selects, (std::vector<std::string>{"big_part1+idf small ", "big_part2+idf ", "big_part3+idf "}));
  // the words marked by the first part's index
  bool Marked = false;
  for (const auto& Batch : Links.Searchds[0].Sent)
    Marked = Marked || Batch[0].find("CALL SNIPPETS(('common 6.txt'") == 0 ||
             Batch[0].find("'big_part1'") != std::string::npos;
  EXPECT_TRUE(Marked);
}

TEST_F(TPartsFixture, APartThatFailsNamesItsDatabaseOnce) {
  Index("big_part1") = {.Matches = {{1, 100}}};
  Index("big_part2") = {.Error = "unknown local index 'big_part2' in search request"};
  Index("big_part3") = {.Error = "unknown local index 'big_part3' in search request"};
  Index("small") = {.Matches = {{1, 100}}};
  const TSearchAnswer Answer = Service->Search({"common", TField::Any, {}, 1}, Links);
  // Two parts fail, but a reader knows only the database "big", so one error stands for both.
  ASSERT_EQ(Answer.Errors.size(), 1u);
  EXPECT_EQ(Answer.Errors[0].Database, "big");
  EXPECT_EQ(Answer.Errors[0].Message, "its index is not served");
  EXPECT_EQ(Answer.Results.size(), 2u); // what the parts that answered found
  // Both databases are on this one searchd, so with it gone no part is left to answer and the
  // search is Down, not an answer with errors.
  Links.Searchds[0].Down = "Can't connect to server";
  EXPECT_EQ(Service->Search({"common", TField::Any, {}, 1}, Links).Status, TSearchAnswer::TStatus::Down);
}

} // namespace
} // namespace tolvane::search
