// Results.h - what a search shows: the matches of every database merged into one order, a page of them with
// the texts of their records, and the same file shared by several users shown once.
#pragma once

#include "search/Markup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

// One match of one database's query: its record number (the document's id) and its weight.
struct TMatch {
  std::size_t Database = 0;
  std::int64_t Record = 0;
  std::int64_t Weight = 0;
};

// Matches Offset to Offset + Count - 1 of all databases' matches in one order: by weight, the heaviest first;
// then by the databases' order, then by record number. Each database's list is in that order already and holds
// at least its first Offset + Count matches, or all it has.
std::vector<TMatch> MergePage(const std::vector<std::vector<TMatch>>& PerDatabase, std::size_t Offset,
                              std::size_t Count);

// A record as a page shows it: its texts themselves (decoded as the feed decodes them, not cleaned), and the
// file name as the index has it (the feed's text). Gone: the record is past the end of the database file.
struct TShare {
  bool Gone = false;
  std::string Name, Ext, Nick, Tth;
  std::string Indexed;
};

// One result of a page, and those on the page with the same hash text.
struct TResult {
  std::string Database;
  std::int64_t Record = 0;
  TShare Share;
  std::string Magnet; // empty where the hash text is no Tiger Tree Hash
  THtml Marked;       // the name with the words found marked
  std::vector<TResult> Also;
};

// The results with one entry per hash text: a result whose hash text (not empty) an earlier one has goes into
// that one's Also, in order; the others keep their order.
std::vector<TResult> GroupByHash(std::vector<TResult> Results);

// The name with the words marked that the marking query found in its indexed text: Marked is that text as
// searchd handed it back, with Open and Close around each word found. The marks are carried over to the
// name itself, whose characters the feed's cleaning blanked (quotes) or removed (line ends, angle brackets,
// control characters) where the indexed text has none; where the two cannot be matched up character by
// character, the name is shown without marks.
THtml MarkName(std::string_view Name, std::string_view Marked, char Open, char Close);

} // namespace tolvane::search
