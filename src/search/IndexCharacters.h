// IndexCharacters.h - what an index makes of each character, read from its own settings: charset_table (the
// characters that make words, and what each folds to), ignore_chars (dropped before words are made) and
// ngram_chars (each indexed as a word of its own). Every other character separates words.
//
// The settings' syntax is Sphinx's: entries separated by commas, each a character ("a", "U+430"), a range
// ("a..z"), a mapping of one or of a range ("A..Z->a..z", "U+C0->a"), or a checkerboard range ("U+100..U+12F/2":
// the first of each pair folds to the second). Sphinx reads no character from U+30000 on; nor does this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

enum class TCharKind : std::uint8_t {
  Separator, // no part of a word
  Letter,    // a letter or digit of words (charset_table)
  Ignored,   // dropped before words are made: a word runs on across it (ignore_chars)
  Single,    // a word of its own, whatever stands around it (ngram_chars)
};

struct TCharClass {
  TCharKind Kind = TCharKind::Separator;
  char32_t Fold = 0; // what a Letter or Single folds to; the character itself otherwise
};

class TIndexCharacters {
public:
  // The highest character an index can hold, plus one.
  static constexpr char32_t Limit = 0x30000;

  // The characters of an index with these settings (empty values where the index has none; a missing
  // charset_table takes Sphinx's default). Returns nothing and says why in Error when a value cannot be read.
  static std::optional<TIndexCharacters> Make(std::optional<std::string_view> CharsetTable,
                                              std::string_view IgnoreChars, std::string_view NgramChars,
                                              std::string& Error);

  TCharClass Of(char32_t C) const;

  // What Sphinx 2.2 takes for charset_table when an index gives none: digits, the English and Russian
  // letters, and the underscore.
  static constexpr std::string_view DefaultCharsetTable =
      "0..9, A..Z->a..z, _, a..z, U+410..U+42F->U+430..U+44F, U+430..U+44F, U+401->U+451, U+451";

private:
  // One entry a character: its kind in the top bits, its fold below. Blocks of 256 characters, allocated
  // where the settings name a character of them.
  static constexpr int KindShift = 24;
  using TBlock = std::array<std::uint32_t, 256>;
  std::vector<std::shared_ptr<TBlock>> FBlocks;

  // C below Limit.
  void Set(char32_t C, TCharKind Kind, char32_t Fold);
};

} // namespace tolvane::search
