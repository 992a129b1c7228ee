// IndexBuildTest.cpp - what tolvane-search index decides without running anything: which indexes a configuration
// and the names given select, grouped by database; the records each must hold for the size of its file; the
// configuration that builds them into files of their own; what indexer's output says; and the lines of progress.
#include "search/BuildProgress.h"
#include "search/ConfWriter.h"
#include "search/IndexPlan.h"
#include "search/IndexerOutput.h"

#include <gtest/gtest.h>

namespace tolvane::search {
namespace {

TSphinxConfig Read(const std::string& Text) {
  std::vector<TProblem> Problems;
  TSphinxConfig Config = TSphinxConfig::Parse(Text, "sphinx.conf", Problems);
  // The streamed message is evaluated only when the check fails, so Problems[0] is not touched
  // while the list is empty. The tests below use the same form.
  EXPECT_TRUE(Problems.empty()) << Problems[0].Message;
  return Config;
}

// A configuration as sphinx-conf writes it: office in 3 parts, home whole; and indexes indexer does not build.
std::string Written() {
  TConfSpec Spec;
  Spec.Parts = 3;
  Spec.DataFolder = "/var/lib/tolvane";
  Spec.Converter = "/usr/bin/Tolvane";
  // The last value is the number of records, from which the first record of each part follows: 10
  // in 3 parts start at 0, 3 and 6.
  Spec.Databases = {{"office", "ru_RU.UTF-8", "/srv/office.dat", 10}};
  std::string Text = WriteSphinxConf(Spec);
  // One specification has one number of parts for its databases, so a database left whole takes a
  // second configuration, whose sections are then moved into the first.
  Spec.Parts = 1;
  Spec.Databases = {{"home", "en_US.CP1252", "/srv/home.dat", 4}};
  const std::string Home = WriteSphinxConf(Spec);
  // home's source and index alone, between its head and the indexer section
  const std::size_t From = Home.find("source home"), To = Home.find("\nindexer\n");
  // The sections go in ahead of the indexer section, after office's, which makes office the first
  // database of the plan. If the section were not found, insert would throw instead of giving a
  // wrong text.
  Text.insert(Text.find("\nindexer\n"), "\n" + Home.substr(From, To - From));
  return Text + "index live\n{\n\ttype = rt\n\tpath = /x/live\n\trt_field = name\n}\n" +
         "index everything\n{\n\ttype = distributed\n\tlocal = home\n}\n";
}

// A plan as text: each database, its indexes, those it does not build after "-".
std::string Shown(const TBuildPlan& Plan) {
  // One part of three chosen reads "office[-office_part1 office_part2 -office_part3]", so a single
  // comparison covers the grouping, the order and what is built.
  std::string Out;
  for (const TPlannedDatabase& Database : Plan.Databases) {
    Out += (Out.empty() ? "" : " ") + Database.Name + "[";
    for (std::size_t I = 0; I < Database.Indexes.size(); ++I)
      Out += (I > 0 ? " " : "") + std::string(Database.Indexes[I].Build ? "" : "-") + Database.Indexes[I].Name;
    Out += "]";
  }
  return Out;
}

TEST(IndexPlan, TheNamesSelectIndexesAndDatabasesInParts) {
  const TSphinxConfig Config = Read(Written());
  // The plan keeps the configuration's order whatever the order of the names: home, office_part3,
  // office still gives office first. A name given twice, or a part named beside its database, adds
  // nothing twice.
  const struct {
    std::vector<std::string> Names;
    const char *Plan, *Problem;
  } Cases[] = {
      // every plain index: no template, real-time or distributed index
      {{}, "office[office_part1 office_part2 office_part3] home[home]", ""},
      {{"office"}, "office[office_part1 office_part2 office_part3]", ""},
      // one part: the others stay in the plan, their dictionaries needed for the IDF
      {{"office_part2"}, "office[-office_part1 office_part2 -office_part3]", ""},
      {{"home", "office_part3", "office"}, "office[office_part1 office_part2 office_part3] home[home]", ""},
      {{"home", "home"}, "home[home]", ""},
      {{"offices"}, "", "no index or database \"offices\""},
      {{"office_part4"}, "", "no index or database \"office_part4\""},
      {{"live"}, "", "index \"live\" is of type \"rt\": indexer builds plain indexes alone"},
      {{"everything"}, "", "index \"everything\" is of type \"distributed\": indexer builds plain indexes alone"},
      {{"tolvane_shares"}, "", "index \"tolvane_shares\" is of type \"template\": indexer builds plain indexes alone"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Names.empty() ? "(all)" : Case.Names[0]);
    std::vector<TProblem> Problems;
    const TBuildPlan Plan = PlanBuild(Config, Case.Names, Problems);
    // For a refused name only the problem counts; the plan is not compared. The number of problems
    // is asserted, not just expected, because the first is read right after.
    if (*Case.Problem != '\0') {
      ASSERT_EQ(Problems.size(), 1u);
      EXPECT_EQ(Problems[0].Message, Case.Problem);
      EXPECT_EQ(Problems[0].File, "sphinx.conf");
      continue;
    }
    EXPECT_TRUE(Problems.empty()) << Problems[0].Message;
    EXPECT_EQ(Shown(Plan), Case.Plan);
  }
}

TEST(IndexPlan, KnowsEachIndexsFilesRecordsAndIdf) {
  std::vector<TProblem> Problems;
  // The configuration is a temporary that is gone after this statement, while the plan is read to
  // the end of the test: what the plan holds must not refer into it.
  const TBuildPlan Plan = PlanBuild(Read(Written()), {}, Problems);
  ASSERT_EQ(Plan.Databases.size(), 2u);
  EXPECT_EQ(Plan.PidFile, "/var/lib/tolvane/searchd.pid");
  const TPlannedDatabase& Office = Plan.Databases[0];
  EXPECT_TRUE(Office.Parted);
  EXPECT_EQ(Office.GlobalIdf, "/var/lib/tolvane/office.idf");
  // the shipped settings expand words into their starts from 3 letters: the IDF holds those terms too
  ASSERT_TRUE(Office.QueryTerms);
  EXPECT_EQ(Office.QueryTerms->MinPrefixBytes, 3);
  EXPECT_EQ(Office.QueryTerms->MinLetters, 3);
  for (int Part = 0; Part < 3; ++Part) {
    const TPlannedIndex& Index = Office.Indexes[static_cast<std::size_t>(Part)];
    EXPECT_EQ(Index.Path, "/var/lib/tolvane/office_part" + std::to_string(Part + 1));
    EXPECT_EQ(Index.StagedName, Index.Name + "_building");
    ASSERT_TRUE(Index.Source);
    EXPECT_EQ(Index.Source->Database, "/srv/office.dat");
    // Integer division, from record 0: 0, 10 / 3 = 3 and 20 / 3 = 6. The parts thus hold 3, 3 and
    // 4 records, the remainder falling to the last.
    EXPECT_EQ(Index.Source->FirstRecord, Part * 10 / 3);
  }
  // A database whole needs no IDF.
  EXPECT_FALSE(Plan.Databases[1].Parted);
  EXPECT_EQ(Plan.Databases[1].GlobalIdf, "");
  EXPECT_FALSE(Plan.Databases[1].QueryTerms);
}

TEST(IndexPlan, IndexesOfOtherSourcesAreBuiltUncounted) {
  std::vector<TProblem> Problems;
  // Index a reads from SQL, b names no source, c runs a command that is not the converter and d
  // names a source that does not exist. None of it is a problem for the plan: such an index is
  // built, but without a Source there is no count to expect of it.
  const TBuildPlan Plan =
      PlanBuild(Read("source sql\n{\n\ttype = mysql\n\tsql_query = SELECT 1\n}\n"
                     "source feed\n{\n\ttype = xmlpipe2\n\txmlpipe_command = cat feed.xml\n}\n"
                     "source cut\n{\n\txmlpipe_command = tail -c +336 db.dat | LC_ALL=C Tolvane /dev/stdin\n}\n"
                     "index a\n{\n\tsource = sql\n\tpath = x/a\n}\nindex b\n{\n\tpath = x/b\n}\n"
                     "index c\n{\n\tsource = feed\n\tpath = x/c\n}\nindex d\n{\n\tsource = nosuch\n\tpath = x/d\n}\n"
                     // a part's command, but no part's name: an index whole of the records it is given
                     "index cut_of\n{\n\tsource = cut\n\tpath = x/e\n\tglobal_idf = x.idf\n}\n"),
                {}, Problems);
  ASSERT_TRUE(Problems.empty()) << Problems[0].Message;
  EXPECT_EQ(Shown(Plan), "a[a] b[b] c[c] d[d] cut_of[cut_of]");
  for (std::size_t I = 0; I < 4; ++I)
    EXPECT_FALSE(Plan.Databases[I].Indexes[0].Source) << Plan.Databases[I].Name;
  // The command skips 335 bytes, one record, so the source is marked as a part. The index's name
  // makes it no part of a database, so its own first record is 0 and its global_idf is left out of
  // the plan.
  const TPlannedDatabase& Cut = Plan.Databases[4];
  EXPECT_FALSE(Cut.Parted);
  ASSERT_TRUE(Cut.Indexes[0].Source);
  EXPECT_TRUE(Cut.Indexes[0].Source->Part);
  EXPECT_EQ(Cut.Indexes[0].FirstRecord, 0);
  EXPECT_EQ(Cut.GlobalIdf, "");
}

TEST(IndexPlan, PartsInTheOrderOfTheirRecordsSharingOneIdf) {
  // K is the part's number from 1, First its first record from 0, and More holds further lines of
  // the index section, each with its own line end.
  const auto Part = [](int K, int First, const char* More) {
    const std::string Name = "db_part" + std::to_string(K);
    // tail counts bytes from 1, so record 0 starts at +1, record 1 at +336 and record 2 at +671.
    // Parts 1 and 2 are cut to one record by head; part 3 has no head and reads to the end of the
    // file.
    return "source " + Name + "\n{\n\txmlpipe_command = tail -c +" + std::to_string(First * 335 + 1) + " db.dat" +
           (K < 3 ? " | head -c 335" : "") + " | LC_ALL=C Tolvane /dev/stdin\n}\nindex " + Name +
           "\n{\n\tsource = " + Name + "\n\tpath = x/" + Name + "\n" + More + "}\n";
  };
  const std::string Idf = "\tglobal_idf = db.idf\n", Starts = "\tmin_prefix_len = 2\n";
  // The first case writes part 3 before 1 and 2, and the plan must still list them 1, 2, 3. In the
  // last case db_part1_building is already an index, so the staged name gets one more underscore;
  // that index inherits its source and path and is planned as a database of its own.
  const struct {
    std::string Text;
    const char *Order, *Idf, *Staged, *Problem;
    // Terms need both an IDF and min_prefix_len: with min_prefix_len = 2 and a shared file it is
    // 2, and without the file, or with min_infix_len in its place, 0.
    int Terms; // the IDF's terms of starts from so many bytes; 0: none
  } Cases[] = {
      {Part(3, 2, Idf.c_str()) + Part(1, 0, Idf.c_str()) + Part(2, 1, Idf.c_str()), "db[db_part1 db_part2 db_part3]",
       "db.idf", "db_part1_building", "", 0},
      {Part(1, 0, (Idf + Starts).c_str()) + Part(2, 1, (Idf + Starts).c_str()) + Part(3, 2, (Idf + Starts).c_str()),
       "db[db_part1 db_part2 db_part3]", "db.idf", "db_part1_building", "", 2},
      // parts of words: every word is sent as it is
      {Part(1, 0, (Idf + "\tmin_infix_len = 3\n").c_str()) + Part(2, 1, (Idf + "\tmin_infix_len = 3\n").c_str()) +
           Part(3, 2, (Idf + "\tmin_infix_len = 3\n").c_str()),
       "db[db_part1 db_part2 db_part3]", "db.idf", "db_part1_building", "", 0},
      // starts, but no IDF
      {Part(1, 0, Starts.c_str()) + Part(2, 1, Starts.c_str()) + Part(3, 2, Starts.c_str()),
       "db[db_part1 db_part2 db_part3]", "", "db_part1_building", "", 0},
      {Part(1, 0, "") + Part(2, 1, "") + Part(3, 2, ""), "db[db_part1 db_part2 db_part3]", "", "db_part1_building", "",
       0},
      {Part(1, 0, "\tglobal_idf = db.idf\n") + Part(2, 1, "\tglobal_idf = other.idf\n") + Part(3, 2, ""),
       "db[db_part1 db_part2 db_part3]", "", "db_part1_building",
       "the parts of \"db\" name different global_idf files, where they share one: write the configuration again", 0},
      // the staged index takes a name that no index has
      {Part(1, 0, "") + Part(2, 1, "") + Part(3, 2, "") + "index db_part1_building : db_part1\n{\n}\n" +
           "index x\n{\n\tsource = db_part1\n}\n",
       "db[db_part1 db_part2 db_part3] db_part1_building[db_part1_building] x[x]", "", "db_part1_building_",
       "index \"x\" has no path", 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Order);
    std::vector<TProblem> Problems;
    const TBuildPlan Plan = PlanBuild(Read(Case.Text), {}, Problems);
    // Compared before the problem is looked at, as here the plan is filled even when there is one:
    // x, which has no path, is still listed.
    EXPECT_EQ(Shown(Plan), Case.Order);
    EXPECT_EQ(Plan.Databases[0].Indexes[0].StagedName, Case.Staged);
    EXPECT_EQ(Plan.PidFile, ""); // no searchd section
    // A case with a problem ends here, so its Idf and Terms are not compared.
    if (*Case.Problem != '\0') {
      ASSERT_EQ(Problems.size(), 1u);
      EXPECT_EQ(Problems[0].Message, Case.Problem);
      continue;
    }
    EXPECT_TRUE(Problems.empty()) << Problems[0].Message;
    EXPECT_EQ(Plan.Databases[0].GlobalIdf, Case.Idf);
    // Plans without terms read as 0, which lets one number in the table stand for both outcomes.
    EXPECT_EQ(Plan.Databases[0].QueryTerms ? Plan.Databases[0].QueryTerms->MinPrefixBytes : 0, Case.Terms);
  }
}

TEST(IndexPlan, RecordsOfAPartFromTheSizeOfItsFile) {
  constexpr std::int64_t R = 335;
  // Whole keeps its defaults and so covers the file from its first record. Last sets no Records,
  // which leaves its end open.
  TConverterCommand Whole, Middle, Last;
  Middle.Part = Last.Part = true;
  Middle.FirstRecord = Last.FirstRecord = 3;
  Middle.Records = 3;
  // The count is the file's whole records less those before the part, not below 0 and not above
  // the part's own number. For Middle, 4 * 335 - 1 bytes hold 3 whole records, all before the
  // part: 0. 6 * 335 + 100 bytes hold 6, which leaves 3, and 100 records leave 97, cut to 3.
  const struct {
    const TConverterCommand* Source;
    std::int64_t Size, Records;
  } Cases[] = {
      {&Whole, 0, 0},          {&Whole, R - 1, 0},   {&Whole, R, 1}, // a tail short of a record is none
      {&Whole, R + 1, 1},      {&Whole, 10 * R, 10}, {&Middle, 2 * R, 0},
      {&Middle, 4 * R - 1, 0}, {&Middle, 4 * R, 1},  {&Middle, 6 * R + 100, 3},
      {&Middle, 100 * R, 3},   {&Last, 3 * R, 0},    {&Last, 10 * R + 334, 7}, // the last takes the rest
      {&Last, 1000 * R, 997},
  };
  // The sources have no name to show, so the failure message tells them apart by their addresses.
  for (const auto& Case : Cases)
    EXPECT_EQ(ExpectedRecords(*Case.Source, Case.Size), Case.Records) << (Case.Source == &Whole    ? "whole"
                                                                          : Case.Source == &Middle ? "middle"
                                                                                                   : "last")
                                                                      << " " << Case.Size;
}

TEST(IndexPlan, TheStagedConfigurationBuildsEachIndexIntoFilesOfItsOwn) {
  // The configuration's last line is a backslash, which joins the next line to it; a path holds a "#".
  const std::string Text = Written() + "\\";
  std::vector<TProblem> Problems;
  const TSphinxConfig Config = Read(Text);
  // Not const, since a path is changed below. Office is database 0, with parts 1 and 3 in the plan
  // but not to be built; home is database 1.
  TBuildPlan Plan = PlanBuild(Config, {"office_part2", "home"}, Problems);
  ASSERT_TRUE(Problems.empty());
  // Changed in the plan alone, not in the text, so the path expected below shows that the staged
  // path comes from the plan. A "#" starts a comment in this format: written as it is, it would
  // cut the path short when read back.
  Plan.Databases[1].Indexes[0].Path = "/srv/#1/home";
  // Reading the result with the same parser also checks that the sections added are well formed,
  // as Read fails on any problem.
  const TSphinxConfig Staged = Read(StagedConfig(Text, Plan));
  EXPECT_EQ(Staged.Find("index", "office_part1_building"), nullptr); // not built
  const struct {
    const char *Name, *Path;
  } Built[] = {{"office_part2", "/var/lib/tolvane/office_part2.building"}, {"home", "/srv/#1/home.building"}};
  for (const auto& Index : Built) {
    const TSection* Own = Staged.Find("index", Index.Name);
    const TSection* Building = Staged.Find("index", std::string(Index.Name) + "_building");
    ASSERT_NE(Building, nullptr) << Index.Name;
    // The staged index inherits from the one it stands in for and overrides the path. Building
    // into the index's own path would overwrite the files in use.
    EXPECT_EQ(Building->Parent, Index.Name);
    EXPECT_EQ(Staged.Value(*Building, "path")->Value, Index.Path);
    // every other setting its index's
    for (const char* Key : {"type", "source", "charset_table", "min_prefix_len", "global_idf"})
      EXPECT_EQ(Staged.Value(*Building, Key).has_value(), Staged.Value(*Own, Key).has_value()) << Key;
    // The loop above compares only whether a setting is there, which also covers home, without a
    // global_idf on either side; the source is compared by its value.
    EXPECT_EQ(Staged.Value(*Building, "source")->Value, Staged.Value(*Own, "source")->Value);
  }
  EXPECT_EQ(StagedPath("data/x"), "data/x.building");
}

// What indexer writes, as its output reads: the collected count, the stored count, whether it failed, the reasons.
TEST(IndexerOutput, ReadsTheCountsAndWhatWentWrong) {
  // None of these lines may turn up among the reasons, so each case that starts with the banner
  // also checks that they are dropped. It ends with a line end, so the case's own text begins a
  // new line.
  const std::string Banner = "Sphinx 2.2.11-id64-release (95ae9a6)\nCopyright (c) 2001-2016, Andrew Aksyonoff\n"
                             "Copyright (c) 2008-2016, Sphinx Technologies Inc (http://sphinxsearch.com)\n\n"
                             "using config file 'x.conf'...\nindexing index 'db_part1'...\n";
  // Both lines start with "total" like the line of stored documents, and the second has a whole
  // number after it. Neither may replace the stored count: with them after "total 333 docs" it
  // stays 333.
  const std::string Stats = "total 0.004 sec, 4777956 bytes/sec, 66975.06 docs/sec\n"
                            "total 3 reads, 0.000 sec, 8.2 kb/call avg, 0.0 msec/call avg\n";
  const struct {
    const char* What;
    std::string Output;
    // Each progress line replaces the count before it: 1000, 2000, 2500 gives 2500, not their sum.
    // Without such a line it is 0.
    std::int64_t Collected;
    // Empty when no line of the total was read, which differs from 0, a build that finished and
    // stored nothing.
    std::optional<std::int64_t> Stored;
    // Set by a line of ERROR or FATAL. A source's command that fails does not set it: tail finds
    // no file, indexer stores 0 documents, and the only sign is the reason kept.
    bool Failed;
    // An error drops the warnings but not the lines of other programs: "3 files left" stays
    // between two errors, though indextool's "1000 documents, ..." is left out. A line that only
    // resembles a count, as "collected many docs", changes no count and is kept as a reason.
    std::vector<std::string> Reasons;
  } Cases[] = {
      {"built, through a pipe",
       Banner +
           "WARNING: Attribute count is 0: switching to none docinfo\ncollected 333 docs, 0.0 MB\n"
           "sorted 0.0 Mhits, 100.0% done\ntotal 333 docs, 23756 bytes\n" +
           Stats,
       333,
       333,
       false,
       {"WARNING: Attribute count is 0: switching to none docinfo"}},
      {"on a terminal, progress ending in carriage returns",
       Banner + "collected 1000 docs, 0.1 MB\rcollected 2000 docs, 0.2 MB\r\ncollected 2500 docs, 0.2 MB\r",
       2500,
       std::nullopt,
       false,
       {}},
      {"lines ending in CR LF, a terminal's",
       "indexing index 'x'...\r\ncollected 7 docs, 0.0 MB\r\ntotal 7 docs, 90 bytes\r\n",
       7,
       7,
       false,
       {}},
      {"a source's command that found no file",
       Banner +
           "tail: cannot open 'nope.dat' for reading: No such file or directory\ncollected 0 docs, 0.0 MB\n"
           "total 0 docs, 0 bytes\n" +
           Stats,
       0,
       0,
       false,
       {"tail: cannot open 'nope.dat' for reading: No such file or directory"}},
      {"a fatal setting",
       Banner + "FATAL: index 'db_part3': 'charset_table': syntax error near 'zz'\n",
       0,
       std::nullopt,
       true,
       {"FATAL: index 'db_part3': 'charset_table': syntax error near 'zz'"}},
      {"an error and a warning: the error alone",
       Banner + "WARNING: x\nERROR: index 'x': source 'x': XML parse error: no element found (line=2).\n"
                "total 0 docs, 0 bytes\n",
       0,
       0,
       true,
       {"ERROR: index 'x': source 'x': XML parse error: no element found (line=2)."}},
      {"indextool --buildidf",
       "1000 documents, 2004 words (2012 read, 8 merged, 0 skipped)\nwriting db.idf (0M)...\nfinished in 0.0 sec\n"
       "read 0.0 of 0.0 MB, 100.0% done\rFATAL: ERROR: failed to create /x/db.idf: No such file or directory\n",
       0,
       std::nullopt,
       true,
       {"FATAL: ERROR: failed to create /x/db.idf: No such file or directory"}},
      {"two errors, a line of a command that starts with a digit",
       "ERROR: index 'x': a\n3 files left\nFATAL: b\n",
       0,
       std::nullopt,
       true,
       {"ERROR: index 'x': a", "3 files left", "FATAL: b"}},
      {"lines of no form of its own",
       "collected many docs\ncollected 5 documents\ntotal docs\n",
       0,
       std::nullopt,
       false,
       {"collected many docs", "collected 5 documents"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Whole, and a byte at a time: a line split between reads is one line.
    for (const bool Bytewise : {false, true}) {
      // A new object for each pass, as counts and reasons build up over the calls. Byte by byte,
      // the CR and LF of one line end come in separate calls and must not add an empty line.
      TIndexerOutput Output;
      if (Bytewise)
        for (const char C : Case.Output)
          Output.Add(std::string_view(&C, 1));
      else
        Output.Add(Case.Output);
      // Needed before the results are read: the last line may have no line end, and is taken only
      // now.
      Output.Finish();
      EXPECT_EQ(Output.Collected(), Case.Collected);
      EXPECT_EQ(Output.Stored(), Case.Stored);
      EXPECT_EQ(Output.Failed(), Case.Failed);
      EXPECT_EQ(Output.Reasons(), Case.Reasons);
    }
  }
}

TEST(IndexerOutput, ALastLineWithoutItsEndCountsOnceFinished) {
  TIndexerOutput Output;
  Output.Add("collected 3 docs, 0.0 MB\ntotal 3 do");
  Output.Add("cs, 300 bytes");
  // The two pieces already make up a complete total, but without a line end more could follow, so
  // it is not counted yet.
  EXPECT_EQ(Output.Stored(), std::nullopt);
  Output.Finish();
  EXPECT_EQ(Output.Stored(), 3);
}

TEST(IndexerOutput, KeepsSoManyLinesAndSaysHowManyMore) {
  TIndexerOutput Output;
  for (int I = 0; I < 25; ++I)
    Output.Add("WARNING: w" + std::to_string(I) + "\n");
  // Read without Finish, since every line so far has its end. 20 of the 25 warnings are listed and
  // the last entry stands for the other 5, so the list is one longer than MaxLines.
  std::vector<std::string> Reasons = Output.Reasons();
  ASSERT_EQ(Reasons.size(), TIndexerOutput::MaxLines + 1);
  EXPECT_EQ(Reasons[19], "WARNING: w19");
  EXPECT_EQ(Reasons.back(), "(and 5 more lines)");
  // a line longer than any of indexer's is cut, and what follows it still read
  Output.Add(std::string(5000, 'x') + "\ntotal 9 docs, 1 bytes\n");
  for (int I = 0; I < 30; ++I)
    Output.Add("sh: line " + std::to_string(I) + "\n");
  // Lines that are not warnings have come in, and the 25 warnings are now neither listed nor
  // counted.
  Reasons = Output.Reasons();
  ASSERT_EQ(Reasons.size(), TIndexerOutput::MaxLines + 1);
  // The 5000 characters come out as two lines, 4096 and 904, so what a line may hold in memory is
  // bounded and nothing of it is lost.
  EXPECT_EQ(Reasons[0], std::string(4096, 'x'));
  EXPECT_EQ(Reasons[1], std::string(904, 'x'));
  EXPECT_EQ(Reasons[2], "sh: line 0");
  // 2 pieces of the long line and 30 lines of sh make 32, of which 20 are listed.
  EXPECT_EQ(Reasons.back(), "(and 12 more lines)");
  EXPECT_EQ(Output.Stored(), 9);
}

TEST(BuildProgress, TimesAndNumbers) {
  // Seconds are cut, not rounded: 59.99 is 0:59. Hours appear from 3600 on and never turn into
  // days, so 360000 is 100:00:00; a negative time counts as 0.
  const struct {
    double Seconds;
    const char* Text;
  } Times[] = {{-1, "0:00"},   {0, "0:00"},     {0.99, "0:00"},    {59.99, "0:59"},     {60, "1:00"},
               {601, "10:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {3661.5, "1:01:01"}, {360000, "100:00:00"}};
  for (const auto& Time : Times)
    EXPECT_EQ(Duration(Time.Seconds), Time.Text) << Time.Seconds;
  // Separators go between groups of three digits, not before the first: 999 has none, and -1,234
  // has none after its sign.
  const struct {
    std::int64_t Number;
    const char* Text;
  } Numbers[] = {{0, "0"},          {999, "999"},        {1000, "1,000"},
                 {12345, "12,345"}, {999999, "999,999"}, {1234567, "1,234,567"},
                 {-1234, "-1,234"}};
  for (const auto& Number : Numbers)
    EXPECT_EQ(Grouped(Number.Number), Number.Text) << Number.Number;
  EXPECT_EQ(Remaining(0, 100, 5), std::nullopt); // nothing done yet: no rate to go by
  // Records done in no time give no rate either; an estimate of 0 would be wrong.
  EXPECT_EQ(Remaining(10, 100, 0), std::nullopt);
  EXPECT_EQ(Remaining(25, 100, 10), 30); // 25 in 10 s: 75 more in 30 s
  EXPECT_EQ(Remaining(100, 100, 10), 0);
  // 20 records too many would make the time left negative, so it stops at 0.
  EXPECT_EQ(Remaining(120, 100, 10), 0); // a file that has grown
}

TEST(BuildProgress, TheLineOfEachDatabase) {
  using TStage = TDatabaseProgress::TStage;
  // The values are the name, the stage, the records read, their total, the parts, the parts built
  // and the seconds. Percentages are cut, so 999 of 1,000 is 99% and 100% means that all were
  // read. 250 records in 10 s leave 750, about 30 s. The parts are shown only where there are
  // several.
  const struct {
    TDatabaseProgress Database;
    const char* Line;
  } Cases[] = {
      {{"db", TStage::Waiting, 0, 1000, 3, 0, 0}, "db      waiting"},
      {{"db", TStage::Indexing, 0, 1000, 3, 0, 0.4}, "db      0 of 1,000 records  0%  0 of 3 parts  0:00"},
      {{"db", TStage::Indexing, 250, 1000, 3, 0, 10},
       "db      250 of 1,000 records  25%  0 of 3 parts  0:10, about 0:30 left"},
      {{"office", TStage::Indexing, 2000000, 3000000, 1, 0, 120},
       "office  2,000,000 of 3,000,000 records  66%  2:00, about 1:00 left"},
      {{"db", TStage::Indexing, 999, 1000, 1, 0, 2}, "db      999 of 1,000 records  99%  0:02, about 0:00 left"},
      // every record read, or more where the file has grown: indexer sorts and writes
      {{"db", TStage::Indexing, 1, 1, 1, 0, 2}, "db      1 of 1 record  100%  0:02, writing the index"},
      {{"db", TStage::Indexing, 1200, 1000, 3, 1, 2},
       "db      1,200 of 1,000 records  100%  1 of 3 parts  0:02, writing the indexes"},
      {{"db", TStage::Indexing, 0, 0, 1, 0, 2}, "db      0 of 0 records  100%  0:02"},
      {{"db", TStage::BuildingIdf, 1000, 1000, 3, 3, 65},
       "db      1,000 of 1,000 records  100%  3 of 3 parts  1:05, building the IDF"},
      // a source that is not the converter: no total, no estimate
      {{"db", TStage::Indexing, 5000, std::nullopt, 1, 0, 3}, "db      5,000 records  0:03"},
  };
  // Names are padded to the width given, here 6 for "office", and two spaces follow, so the lines
  // of several databases align.
  for (const auto& Case : Cases)
    EXPECT_EQ(ProgressLine(Case.Database, 6), Case.Line);
  // The padding follows the width given, 4 here and 2 below. One part goes unmentioned, and 4.5 s
  // is cut to 0:04.
  EXPECT_EQ(BuiltLine({"db", TStage::Built, 1000, 1000, 3, 3, 4.5}, 4), "db    built: 1,000 records in 3 parts, 0:04");
  EXPECT_EQ(BuiltLine({"db", TStage::Built, 1, 1, 1, 1, 61}, 2), "db  built: 1 record, 1:01");
}

TEST(BuildProgress, TheLinesOfATerminalFitIt) {
  using TStage = TDatabaseProgress::TStage;
  std::vector<TDatabaseProgress> Databases;
  for (const char* Name : {"a", "b", "c", "d", "e"})
    Databases.push_back({Name, TStage::Indexing, 1000, 100000, 1, 0, 1});
  // 1,000 records in 1 s leave 99,000, so 99 s: 1:39.
  const std::string A = "a  1,000 of 100,000 records  1%  0:01, about 1:39 left";
  // room for all; each cut to a column less than the terminal's, so that the cursor does not move on
  EXPECT_EQ(StatusLines(Databases, 1, 80, 24).size(), 5u);
  EXPECT_EQ(StatusLines(Databases, 1, 80, 24)[0], A);
  EXPECT_EQ(StatusLines(Databases, 1, 21, 24)[0], A.substr(0, 20));
  // A width of 0 still leaves one column, not an empty line or a negative length.
  EXPECT_EQ(StatusLines(Databases, 1, 0, 24)[0], "a");
  // more databases than rows: the last row says how many more
  EXPECT_EQ(StatusLines(Databases, 1, 80, 6).size(), 5u);
  // Four rows leave three lines: a, b and one for the remaining c, d and e.
  const std::vector<std::string> Cut = StatusLines(Databases, 1, 80, 4);
  ASSERT_EQ(Cut.size(), 3u);
  EXPECT_EQ(Cut[1].substr(0, 1), "b");
  EXPECT_EQ(Cut[2], "and 3 more databases");
  // A single row would leave no line at all by that count; one is written all the same.
  EXPECT_EQ(StatusLines(Databases, 1, 80, 1), std::vector<std::string>{"and 5 more databases"});
  EXPECT_EQ(StatusLines({}, 1, 80, 24), std::vector<std::string>{});
}

TEST(BuildProgress, RedrawsInPlace) {
  // Nothing was drawn before, so there is no sequence for moving up: terminals take a count of 0
  // as 1, and the line above would be erased.
  EXPECT_EQ(Redraw(0, {}, {"a 1%", "b 2%"}), "\r\x1b[Ja 1%\nb 2%\n");
  // the two lines drawn before are gone, the lines above stay
  EXPECT_EQ(Redraw(2, {"built a", "  why"}, {"b 3%"}), "\r\x1b[2A\x1b[Jbuilt a\n  why\nb 3%\n");
  EXPECT_EQ(Redraw(1, {}, {}), "\r\x1b[1A\x1b[J");
}

TEST(BuildProgress, TheSummary) {
  using TStage = TDatabaseProgress::TStage;
  // A failed database is listed but not counted as built, and shows no figures. The time of the
  // head is the one passed in, 65 s, not the sum of the databases' 62 + 1 + 3 = 66. Columns are as
  // wide as their longest entry, with the numbers set to the right.
  EXPECT_EQ(Summary({{"office", TStage::Built, 1000000, 1000000, 3, 3, 62},
                     {"db", TStage::Built, 1, 1, 1, 1, 1},
                     {"broken", TStage::Failed, 10, 100, 1, 0, 3}},
                    65),
            "built 2 of 3 databases in 1:05\n"
            "  office  1,000,000 records  3 parts  1:02\n"
            "  db              1 record   1 part   0:01\n"
            "  broken  failed\n");
  // With none failed, "of" and the total are left out, and "database" is singular for one. The
  // columns narrow to what this list needs.
  EXPECT_EQ(Summary({{"db", TStage::Built, 20, 20, 12, 12, 1}}, 2),
            "built 1 database in 0:02\n  db  20 records  12 parts  0:01\n");
}

} // namespace
} // namespace tolvane::search
