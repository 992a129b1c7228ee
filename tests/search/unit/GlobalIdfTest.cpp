// GlobalIdfTest.cpp - the terms a database's shared IDF needs beside the parts' words: starts of words and short
// words found in several parts, their documents summed, at the boundaries of characters.
#include "search/GlobalIdf.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

namespace tolvane::search {
namespace {

// A part's dump as indextool writes it: its banner, then keyword,docs,hits,offset lines.
std::string Dump(const std::vector<std::pair<std::string, int>>& Words) {
  std::string Text = "Sphinx 2.2.11-id64-release (95ae9a6)\nCopyright (c) 2001-2016, Andrew Aksyonoff\n\n"
                     "dumping dictionary file 'x.spi'...\ntotal-documents: 9\nkeyword,docs,hits,offset\n";
  for (const auto& [Word, Docs] : Words)
    Text += Word + "," + std::to_string(Docs) + "," + std::to_string(Docs + 1) + ",123\n";
  return Text;
}

std::vector<std::string> Terms(const std::vector<std::string>& Dumps, TTermSettings Settings = {}) {
  std::vector<std::istringstream> Streams;
  for (const std::string& Text : Dumps)
    Streams.emplace_back(Text);
  std::vector<std::istream*> Parts;
  for (std::istringstream& Stream : Streams)
    Parts.push_back(&Stream);
  std::ostringstream Out;
  WriteQueryTerms(Parts, Out, Settings);
  std::vector<std::string> Lines;
  std::istringstream Written(Out.str());
  for (std::string Line; std::getline(Written, Line);)
    Lines.push_back(Line);
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

TEST(GlobalIdf, StartsFoundInSeveralPartsAreSummedOverThem) {
  const struct {
    const char* What;
    std::vector<std::string> Dumps;
    std::vector<std::string> Lines; // sorted
  } Cases[] = {
      {"a start of words in two parts",
       {Dump({{"metal", 3}, {"metallica", 2}}), Dump({{"meta", 1}, {"metallica", 5}})},
       {"met*,11,0,0", "meta*,11,0,0", "metal*,10,0,0", "metall*,7,0,0", "metalli*,7,0,0", "metallic*,7,0,0",
        "metallica*,7,0,0"}},
      {"starts of one part only: its own counts are the whole's", {Dump({{"budget", 4}}), Dump({{"notes", 2}})}, {}},
      {"two letters of two bytes each: a start from three bytes, whole characters only, and the word typed "
       "alone as *word",
       {Dump({{"лу", 2}, {"лучшее", 1}}), Dump({{"лу", 1}, {"луч", 4}})},
       {"*лу,3,0,0", "лу*,8,0,0", "луч*,5,0,0"}},
      {"a short word in one part and a start shared",
       {Dump({{"me", 1}, {"met", 2}}), Dump({{"met", 1}})},
       {"met*,3,0,0"}},
      {"an empty part and a part's last word",
       {Dump({}), Dump({{"abc", 1}}), Dump({{"abc", 2}, {"abd", 1}})},
       {"abc*,3,0,0"}},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Terms(Case.Dumps), Case.Lines) << Case.What;
}

TEST(GlobalIdf, SettingsOfTheIndex) {
  const std::vector<std::string> Dumps = {Dump({{"ab", 1}, {"abcd", 1}}), Dump({{"ab", 1}, {"abcd", 2}})};
  EXPECT_EQ(Terms(Dumps, {.MinPrefixBytes = 4, .MinLetters = 3}),
            (std::vector<std::string>{"*ab,2,0,0", "abcd*,3,0,0"}));
  EXPECT_EQ(Terms(Dumps, {.MinPrefixBytes = 2, .MinLetters = 1}),
            (std::vector<std::string>{"ab*,5,0,0", "abc*,3,0,0", "abcd*,3,0,0"}));
}

TEST(GlobalIdf, LinesOfADump) {
  EXPECT_EQ(DictLine("metallica,12,14,9876")->Word, "metallica");
  EXPECT_EQ(DictLine("metallica,12,14,9876\r")->Docs, 12);
  for (const char* Line : {"keyword,docs,hits,offset", "total-documents: 9", "Copyright (c) 2001-2016, Andrew",
                           "word,0,0,1", ",1,1,1", "a,1,1", "a,1,,1", "a,b,1,1,1", ""})
    EXPECT_FALSE(DictLine(Line)) << Line;
}

TEST(GlobalIdf, ADumpOutOfOrderIsRefused) {
  EXPECT_THROW(Terms({Dump({{"b", 1}, {"a", 1}})}), std::runtime_error);
  EXPECT_THROW(Terms({Dump({{"a", 1}, {"a", 1}})}), std::runtime_error);
}

} // namespace
} // namespace tolvane::search
