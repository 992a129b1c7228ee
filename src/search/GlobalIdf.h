// GlobalIdf.h - the dictionary from which indextool --buildidf writes the IDF file shared by the parts of a
// database: the documents of the whole database, and the terms of queries found in several parts.
//
// searchd weighs each term of a query by its IDF. An index searched alone counts a term's documents in itself;
// a part given a global_idf file looks the term up there by its text, and takes the larger of that count and its
// own; the file's documents are those of the whole database. A term found in one part only needs no entry, as
// that part's own count is the whole count: such are most words of a share database (every hash text is in one
// record), so the file holds a few percent of the parts' words, and indextool has little to read and sort.
// A query's terms are not all words either: a start of a word is the term "met*", whose documents searchd counts
// as the sum over the words it starts, and a short word typed alone, which the server sends as "*лу", is the term
// "*лу". Missing from the file, each part weighs them by its own counts, and the parts rank differently from one
// index over the whole. WriteSharedDictionary merges the parts' dumps and writes one dump of its own
// ("total-documents: N", then TERM,DOCS,0,0 lines), the documents of every term summed over the parts.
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

struct TDictionaryCounts {
  std::int64_t Documents = 0; // of every part
  std::int64_t Words = 0;     // distinct words read
  std::int64_t Lines = 0;     // of terms written
};

// Reads the parts' dumps (each in the dictionary's order, as indextool writes it, with its total-documents) and
// writes their documents summed, and a line of each word found in two parts or more, and where Terms says how
// the parts find words by their starts, of each start of a word and each short word found in two parts or more.
// A dump that cannot be read, is out of order or does not say its documents is an error (std::runtime_error).
TDictionaryCounts WriteSharedDictionary(const std::vector<std::istream*>& Parts, std::ostream& Out,
                                        const std::optional<TTermSettings>& Terms);

} // namespace tolvane::search
