// GlobalIdf.h - the terms that the IDF file shared by the parts of a database needs beside their words.
//
// searchd weighs each term of a query by its IDF. An index searched alone counts a term's documents in itself;
// a part given a global_idf file looks the term up there by its text, and takes the larger of that count and its
// own. indextool --buildidf fills the file with the words of the parts' dictionaries, but a query's terms are
// not all words: a start of a word is the term "met*", whose documents searchd counts as the sum over the words
// it starts, and a short word typed alone, which the server sends as "*лу", is the term "*лу". Missing from the
// file, each part weighs them by its own counts, and the parts rank differently from one index over the whole.
// WriteQueryTerms writes those terms, with their documents summed over every part, as lines of a dictionary
// dump (TERM,DOCS,HITS,OFFSET) for indextool --buildidf to take beside the parts' own dumps. A term found in
// one part only needs no line: that part's own count is the whole count.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tolvane::search {

// One line of `indextool --dumpdict INDEX --stats`, "keyword,docs,hits,offset"; nothing for its other lines
// (the banner, "total-documents: N", the line of column names).
struct TDictWord {
  std::string Word;
  std::int64_t Docs = 0;
};
std::optional<TDictWord> DictLine(const std::string& Line);

struct TTermSettings {
  int MinPrefixBytes = 3; // the index's min_prefix_len: a shorter start is not expanded
  int MinLetters = 3;     // the server's rule: a word of fewer letters is sent as "*word"
};

struct TTermCounts {
  std::int64_t Words = 0, Terms = 0; // distinct words read; lines written
};

// Reads the parts' dumps (each in the dictionary's order, as indextool writes it) and writes the lines of the
// starts of words and of the short words found in two parts or more. A dump that cannot be read is an error.
TTermCounts WriteQueryTerms(const std::vector<std::istream*>& Parts, std::ostream& Out, const TTermSettings& Settings);

} // namespace tolvane::search
