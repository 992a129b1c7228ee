// GlobalIdfTest.cpp - the dictionary of a database's shared IDF: the documents of all its parts, and the words,
// starts of words and short words found in several parts, their documents summed, at the boundaries of
// characters.
#include "search/GlobalIdf.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

namespace tolvane::search {
namespace {

// A part's dump as indextool writes it: its banner, its documents, then keyword,docs,hits,offset lines.
std::string Dump(const std::vector<std::pair<std::string, int>>& Words, int Documents = 9) {
  std::string Text = "Sphinx 2.2.11-id64-release (95ae9a6)\nCopyright (c) 2001-2016, Andrew Aksyonoff\n\n"
                     "dumping dictionary file 'x.spi'...\ntotal-documents: " +
                     std::to_string(Documents) + "\nkeyword,docs,hits,offset\n";
  // Hits are one more than the documents, as in metal,3,4,123, so that a sum taken over the wrong
  // column shows. The words keep the order given, which the test of refused dumps relies on.
  for (const auto& [Word, Docs] : Words)
    Text += Word + "," + std::to_string(Docs) + "," + std::to_string(Docs + 1) + ",123\n";
  return Text;
}

// The lines written for the dumps, sorted, but the first, of the documents, which must say those of every dump
// (9 each) and is left out.
std::vector<std::string> Terms(const std::vector<std::string>& Dumps,
                               std::optional<TTermSettings> Settings = TTermSettings{}) {
  std::vector<std::istringstream> Streams;
  for (const std::string& Text : Dumps)
    Streams.emplace_back(Text);
  // Pointers are taken only once every stream is in place: a growing vector moves its elements,
  // and pointers taken in the loop above would dangle.
  std::vector<std::istream*> Parts;
  for (std::istringstream& Stream : Streams)
    Parts.push_back(&Stream);
  std::ostringstream Out;
  const TDictionaryCounts Counts = WriteSharedDictionary(Parts, Out, Settings);
  std::vector<std::string> Lines;
  std::istringstream Written(Out.str());
  for (std::string Line; std::getline(Written, Line);)
    Lines.push_back(Line);
  // Two dumps must give 18, three 27. at() throws if nothing was written, where [0] would be
  // undefined.
  EXPECT_EQ(Lines.at(0), "total-documents: " + std::to_string(9 * Dumps.size()));
  EXPECT_EQ(Counts.Lines + 1, static_cast<std::int64_t>(Lines.size()));
  Lines.erase(Lines.begin());
  // Bytes decide the order: "*" sorts before ",", and both before letters, so the expected lists
  // have "abc*,3" ahead of "abc,3".
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

TEST(GlobalIdf, TermsFoundInSeveralPartsAreSummedOverThem) {
  // In the first case met* sums 3 + 2 of one part and 1 + 5 of the other to 11, while metal*
  // leaves out meta and gets 10. The words metal and meta have no line of their own, each being in
  // one part only. In Cyrillic, лу* is 2 + 1 + 1 + 4 = 8.
  const struct {
    const char* What;
    std::vector<std::string> Dumps;
    std::vector<std::string> Lines; // sorted
  } Cases[] = {
      {"a start of words in two parts",
       {Dump({{"metal", 3}, {"metallica", 2}}), Dump({{"meta", 1}, {"metallica", 5}})},
       {"met*,11,0,0", "meta*,11,0,0", "metal*,10,0,0", "metall*,7,0,0", "metalli*,7,0,0", "metallic*,7,0,0",
        "metallica*,7,0,0", "metallica,7,0,0"}},
      {"words and starts of one part only: its own counts are the whole's",
       {Dump({{"budget", 4}}), Dump({{"notes", 2}})},
       {}},
      {"two letters of two bytes each: a start from three bytes, whole characters only, and the word typed "
       "alone as *word",
       {Dump({{"лу", 2}, {"лучшее", 1}}), Dump({{"лу", 1}, {"луч", 4}})},
       {"*лу,3,0,0", "лу*,8,0,0", "лу,3,0,0", "луч*,5,0,0"}},
      {"a short word in one part and a start shared",
       {Dump({{"me", 1}, {"met", 2}}), Dump({{"met", 1}})},
       {"met*,3,0,0", "met,3,0,0"}},
      {"a line of documents after the words is none of the dump's",
       {Dump({{"abc", 1}}) + "total-documents: 5\n", Dump({{"abc", 2}})},
       {"abc*,3,0,0", "abc,3,0,0"}},
      {"an empty part and a part's last word",
       {Dump({}), Dump({{"abc", 1}}), Dump({{"abc", 2}, {"abd", 1}})},
       {"abc*,3,0,0", "abc,3,0,0"}},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Terms(Case.Dumps), Case.Lines) << Case.What;
}

TEST(GlobalIdf, SettingsOfTheIndex) {
  const std::vector<std::string> Dumps = {Dump({{"ab", 1}, {"abcd", 1}}), Dump({{"ab", 1}, {"abcd", 2}})};
  // A start needs 4 bytes here, so abcd* alone is left; ab, under 3 letters, gets its *ab line as
  // well.
  EXPECT_EQ(Terms(Dumps, TTermSettings{.MinPrefixBytes = 4, .MinLetters = 3}),
            (std::vector<std::string>{"*ab,2,0,0", "ab,2,0,0", "abcd*,3,0,0", "abcd,3,0,0"}));
  // With one letter enough, *ab is gone. ab* counts both words in both parts: 1 + 1 + 1 + 2 = 5.
  EXPECT_EQ(Terms(Dumps, TTermSettings{.MinPrefixBytes = 2, .MinLetters = 1}),
            (std::vector<std::string>{"ab*,5,0,0", "ab,2,0,0", "abc*,3,0,0", "abcd*,3,0,0", "abcd,3,0,0"}));
  EXPECT_EQ(Terms(Dumps, TTermSettings{.MinPrefixBytes = 1, .MinLetters = 1}),
            (std::vector<std::string>{"a*,5,0,0", "ab*,5,0,0", "ab,2,0,0", "abc*,3,0,0", "abcd*,3,0,0", "abcd,3,0,0"}));
  // parts that find no starts of words: their words alone
  EXPECT_EQ(Terms(Dumps, std::nullopt), (std::vector<std::string>{"ab,2,0,0", "abcd,3,0,0"}));
}

TEST(GlobalIdf, LinesOfADump) {
  EXPECT_EQ(DictLine("metallica,12,14,9876")->Word, "metallica");
  EXPECT_EQ(DictLine("metallica,12,14,9876\r")->Docs, 12);
  // Refused are a word of no documents, an empty word, a missing, surplus or empty field, a field
  // that is no number, and twenty nines, more than 64 bits hold.
  for (const char* Line :
       {"keyword,docs,hits,offset", "total-documents: 9", "Copyright (c) 2001-2016, Andrew", "word,0,0,1", ",1,1,1",
        "a,1,1", "a,1,,1", "a,b,1,1,1", "a,1,x,1", "a,1,1,/", "a,99999999999999999999,1,1", ""})
    EXPECT_FALSE(DictLine(Line)) << Line;
}

TEST(GlobalIdf, ADumpOutOfOrderOrOfNoDocumentsIsRefused) {
  // Words must strictly ascend, so a repeated word is refused like a step back. The literals are
  // wrapped in std::string because a braced list in a range-for needs elements of one type.
  for (const std::string& Refused :
       {Dump({{"b", 1}, {"a", 1}}), Dump({{"a", 1}, {"a", 1}}), std::string("keyword,docs,hits,offset\na,1,1,1\n"),
        std::string("total-documents: many\na,1,1,1\n")}) {
    std::istringstream In(Refused), Good(Dump({{"a", 1}}));
    std::ostringstream Out;
    EXPECT_THROW(WriteSharedDictionary({&Good, &In}, Out, TTermSettings{}), std::runtime_error) << Refused;
  }
  // a dump that cannot be read
  std::istringstream Good(Dump({{"a", 1}})), Broken(Dump({{"a", 1}}));
  // The text itself is valid, so the stream's state is what must cause the throw: a failed read
  // may not pass for the end of a dump.
  Broken.setstate(std::ios::badbit);
  std::ostringstream Out;
  EXPECT_THROW(WriteSharedDictionary({&Good, &Broken}, Out, std::nullopt), std::runtime_error);
}

} // namespace
} // namespace tolvane::search
