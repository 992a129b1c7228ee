// IndexCharacters.cpp - an index's characters from its settings.
#include "search/IndexCharacters.h"

#include "codepages/Utf.h"

#include <charconv>

namespace tolvane::search {

namespace {

// One entry of a list of characters: From..To, folded to Target.. (a range onto a range of the same size), or
// each to itself; Checker: the first of each pair of From..To folds to the second.
struct TEntry {
  char32_t From = 0, To = 0;
  std::optional<char32_t> Target;
  bool Checker = false;
};

std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
    S.remove_suffix(1);
  return S;
}

// A character at the start of S ("U+4E00", or one character as it stands), and S after it.
std::optional<char32_t> TakeCharacter(std::string_view& S) {
  S = Trim(S);
  if (S.size() > 2 && (S[0] == 'U' || S[0] == 'u') && S[1] == '+') {
    std::uint32_t Code = 0;
    const auto [End, Error] = std::from_chars(S.data() + 2, S.data() + S.size(), Code, 16);
    if (Error != std::errc()) // no digit after "U+", or too many
      return std::nullopt;
    S.remove_prefix(static_cast<std::size_t>(End - S.data()));
    return Code;
  }
  if (S.empty())
    return std::nullopt;
  const auto* Bytes = reinterpret_cast<const unsigned char*>(S.data());
  const utf::TDecoded Decoded = utf::DecodeUtf8(Bytes, Bytes + S.size());
  if (!Decoded.Valid)
    return std::nullopt;
  S.remove_prefix(Decoded.Length);
  return Decoded.Code;
}

bool TakeText(std::string_view& S, std::string_view Text) {
  S = Trim(S);
  if (S.substr(0, Text.size()) != Text)
    return false;
  S.remove_prefix(Text.size());
  return true;
}

std::optional<TEntry> ParseEntry(std::string_view S) {
  TEntry Entry;
  const auto From = TakeCharacter(S);
  if (!From)
    return std::nullopt;
  Entry.From = Entry.To = *From;
  if (TakeText(S, "..")) {
    const auto To = TakeCharacter(S);
    if (!To || *To < *From)
      return std::nullopt;
    Entry.To = *To;
  }
  if (TakeText(S, "->")) {
    const auto Target = TakeCharacter(S);
    if (!Target)
      return std::nullopt;
    Entry.Target = *Target;
    if (TakeText(S, "..")) {
      const auto TargetTo = TakeCharacter(S);
      if (!TargetTo || *TargetTo - *Target != Entry.To - Entry.From)
        return std::nullopt;
    } else if (Entry.To != Entry.From) {
      return std::nullopt;
    }
  } else if (TakeText(S, "/2")) {
    Entry.Checker = true;
  }
  if (!Trim(S).empty())
    return std::nullopt;
  return Entry;
}

// The entries of a list, or the text of the one that cannot be read.
bool ParseList(std::string_view List, std::vector<TEntry>& Entries, std::string& Bad) {
  while (!Trim(List).empty()) {
    const std::size_t Comma = List.find(',');
    const std::string_view Text = Trim(List.substr(0, Comma));
    List = Comma == std::string_view::npos ? std::string_view{} : List.substr(Comma + 1);
    if (Text.empty())
      continue;
    const auto Entry = ParseEntry(Text);
    if (!Entry) {
      Bad = std::string(Text);
      return false;
    }
    Entries.push_back(*Entry);
  }
  return true;
}

} // namespace

void TIndexCharacters::Set(char32_t C, TCharKind Kind, char32_t Fold) {
  auto& Block = FBlocks[C >> 8];
  if (!Block)
    Block = std::make_shared<TBlock>(TBlock{});
  (*Block)[C & 0xFF] = static_cast<std::uint32_t>(Kind) << KindShift | Fold;
}

TCharClass TIndexCharacters::Of(char32_t C) const {
  if (C >= Limit || !FBlocks[C >> 8])
    return {TCharKind::Separator, C};
  const std::uint32_t Entry = (*FBlocks[C >> 8])[C & 0xFF];
  const auto Kind = static_cast<TCharKind>(Entry >> KindShift);
  return {Kind, Kind == TCharKind::Letter || Kind == TCharKind::Single ? Entry & 0xFFFFFF : C};
}

std::optional<TIndexCharacters> TIndexCharacters::Make(std::optional<std::string_view> CharsetTable,
                                                       std::string_view IgnoreChars, std::string_view NgramChars,
                                                       std::string& Error) {
  TIndexCharacters Characters;
  Characters.FBlocks.resize(Limit >> 8);
  // Later settings win: a character of ngram_chars is a word of its own even where charset_table names it,
  // and one of ignore_chars is dropped whatever else names it.
  const struct {
    std::string_view Key, Value;
    TCharKind Kind;
  } Lists[] = {{"charset_table", CharsetTable.value_or(DefaultCharsetTable), TCharKind::Letter},
               {"ngram_chars", NgramChars, TCharKind::Single},
               {"ignore_chars", IgnoreChars, TCharKind::Ignored}};
  for (const auto& List : Lists) {
    std::vector<TEntry> Entries;
    std::string Bad;
    if (!ParseList(List.Value, Entries, Bad)) {
      Error = std::string(List.Key) + ": cannot read the entry \"" + Bad + "\"";
      return std::nullopt;
    }
    for (const TEntry& Entry : Entries) {
      if (List.Kind == TCharKind::Ignored && (Entry.Target || Entry.Checker)) {
        Error = std::string(List.Key) + ": characters are ignored, not mapped";
        return std::nullopt;
      }
      for (char32_t C = Entry.From; C <= Entry.To && C < Limit; ++C) {
        char32_t Fold = C;
        if (Entry.Target)
          Fold = *Entry.Target + (C - Entry.From);
        else if (Entry.Checker && (C - Entry.From) % 2 == 0)
          Fold = C + 1;
        Characters.Set(C, List.Kind, Fold);
      }
    }
  }
  return Characters;
}

} // namespace tolvane::search
