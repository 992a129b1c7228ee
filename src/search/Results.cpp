// Results.cpp - merging, grouping and marking the results of a search.
#include "search/Results.h"

#include "search/Utf8Text.h"

#include <algorithm>
#include <map>

namespace tolvane::search {

// Orders, groups and marks what the databases found. MergePage cuts one page out of all matches,
// heaviest first, with database and record deciding ties so that the order is the same for every
// page; each list must hold its database's best Offset + Count matches. GroupByHash gathers files
// of equal hash, and MarkName carries marks from the indexed text over to the real name.
std::vector<TMatch> MergePage(const std::vector<std::vector<TMatch>>& PerDatabase, std::size_t Offset,
                              std::size_t Count) {
  std::vector<TMatch> All;
  for (const auto& Matches : PerDatabase)
    All.insert(All.end(), Matches.begin(), Matches.end());
  const auto Before = [](const TMatch& A, const TMatch& B) {
    if (A.Weight != B.Weight)
      return A.Weight > B.Weight;
    if (A.Database != B.Database)
      return A.Database < B.Database;
    return A.Record < B.Record;
  };
  // With 30 matches and a Count of 20, Offset 20 gives the last 10 and Offset 40 nothing.
  const std::size_t End = std::min(All.size(), Offset + Count);
  if (Offset >= End)
    return {};
  std::partial_sort(All.begin(), All.begin() + static_cast<std::ptrdiff_t>(End), All.end(), Before);
  return {All.begin() + static_cast<std::ptrdiff_t>(Offset), All.begin() + static_cast<std::ptrdiff_t>(End)};
}

std::vector<TResult> GroupByHash(std::vector<TResult> Results) {
  std::vector<TResult> Grouped;
  // Holds places, not pointers, which would dangle as Grouped grows.
  std::map<std::string, std::size_t> First;
  for (TResult& Result : Results) {
    const std::string& Hash = Result.Share.Tth;
    // Without this test all results lacking a hash would form one group.
    if (!Result.Share.Gone && !Hash.empty()) {
      const auto [At, New] = First.try_emplace(Hash, Grouped.size());
      if (!New) {
        Grouped[At->second].Also.push_back(std::move(Result));
        continue;
      }
    }
    Grouped.push_back(std::move(Result));
  }
  return Grouped;
}

namespace {

// A character of the name standing where the indexed text has Indexed: the same, or a quote the feed blanked.
bool Matches(char32_t Name, char32_t Indexed) {
  return Name == Indexed || (Indexed == U' ' && (Name == U'"' || Name == U'\'' || Name == U'\t'));
}

} // namespace

THtml MarkName(std::string_view Name, std::string_view Marked, char Open, char Close) {
  const std::u32string Text = CodePoints(Name);
  std::vector<bool> Flags(Text.size(), false);
  std::size_t At = 0;
  bool InMark = false;
  for (const char32_t C : CodePoints(Marked)) {
    if (C == static_cast<unsigned char>(Open) || C == static_cast<unsigned char>(Close)) {
      InMark = C == static_cast<unsigned char>(Open);
      continue;
    }
    // Characters the indexed text lacks are passed over and stay unmarked.
    while (At < Text.size() && !Matches(Text[At], C))
      ++At;
    if (At == Text.size())
      return HtmlMarked(Text, {}); // no way to match them up: no marks
    Flags[At++] = InMark;
  }
  return HtmlMarked(Text, Flags);
}

} // namespace tolvane::search
