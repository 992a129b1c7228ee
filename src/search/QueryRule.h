// QueryRule.h - what searchd is sent for what a user types into the search box: the query of one index, and
// the query by which the words found are marked in a name.
//
// What a user types is words, never operators. A word is a run of the index's letters (its charset_table),
// across the characters it ignores; a character indexed one by one (ngram_chars) is a word of its own; every
// other character separates words, so no operator, quote of the syntax, backslash or control character is
// ever sent. A double-quoted run is a phrase; a double quote without its partner is a blank. Each letter is
// sent as the index folds it (Latin letters in small letters: "MAYBE" typed is no operator), where that fold
// folds to itself.
//
// Words are found by their start from a number of letters on (the index's min_prefix_len, counted in letters
// in every script, not in bytes as Sphinx counts it), and shorter ones only as themselves. How a query says so
// depends on the index:
//  - an index that expands every word itself (expand_keywords = 1): a word long enough as it is, a shorter one
//    as "*word", which in an index without parts of words finds the word alone;
//  - an index with starts of words but no expansion (expand_keywords = 0): a word long enough as
//    "(word | word*)", the word itself first, a shorter one as it is;
//  - an index of parts of words (min_infix_len), or of whole words only: every word as it is.
// A character indexed one by one is sent alone as it is. In a phrase every word is sent as it is.
#pragma once

#include "search/IndexCharacters.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

enum class TField { Any, Name, Nick, Ext, Tth }; // FieldName's table is in this order

// The field's name in the feed ("fname"), empty for Any.
std::string_view FieldName(TField Field);
// The field a request names: any, name, nick, ext or tth; nothing for another word.
std::optional<TField> FieldOfParameter(std::string_view Parameter);

enum class TExpansion {
  None,    // whole words only
  ByIndex, // the index expands every word into its starts itself
  ByQuery, // the index finds starts asked for with a star
  Infix,   // the index finds parts of words as words
};

struct TRuleSettings {
  TExpansion Expansion = TExpansion::None;
  int MinLetters = 0; // starts (or parts) from this many letters on: at least 1 but with None
};

// A word of a query as it finds the words of a text: the same word, those it starts, or those it is part of.
struct TTerm {
  std::u32string Word; // as the index folds it
  enum class TFinds { Same, Starts, Part } Finds = TFinds::Same;
};

struct TQuery {
  enum class TStatus { Words, NoWord, TooLong } Status = TStatus::NoWord;
  std::string Match;   // the text of MATCH(), without SQL quoting
  std::string Marking; // the query that marks the words found in a text (no field, starts and parts starred)
  std::vector<TTerm> Terms;
};

class TQueryRule {
public:
  // The most characters a query may have: 6,389 kanji still pass searchd's stack, and no name is longer
  // than 255 bytes.
  static constexpr std::size_t MaxCharacters = 256;

  TQueryRule(TIndexCharacters Characters, TRuleSettings Settings)
      : FCharacters(std::move(Characters)), FSettings(Settings) {}

  // The query for Typed, valid UTF-8, in Field.
  TQuery Make(std::string_view Typed, TField Field) const;

  // Text with Open and Close around each of its words that a term of Query finds, the words made as the index
  // makes them: what searchd's CALL SNIPPETS gives, for an index it cannot make them for (one served by agents).
  std::string Mark(std::string_view Text, const TQuery& Query, char Open, char Close) const;

  const TRuleSettings& Settings() const { return FSettings; }
  const TIndexCharacters& Characters() const { return FCharacters; }

private:
  TIndexCharacters FCharacters;
  TRuleSettings FSettings;
};

} // namespace tolvane::search
