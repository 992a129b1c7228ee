// IndexerOutput.cpp - indexer's and indextool's output read line by line.
#include "search/IndexerOutput.h"

#include <cctype>
#include <charconv>

namespace tolvane::search {

namespace {

// The starts of the lines that indexer and indextool (--dumpdict, --buildidf) write of their work, which tell
// nothing of what went wrong: the banner, the steps, the progress and the statistics.
constexpr std::string_view OwnLines[] = {"Sphinx ",
                                         "Copyright (c)",
                                         "using config file",
                                         "indexing index",
                                         "sorted ",
                                         "total ",
                                         "skipping non-plain index",
                                         "rotating ",
                                         "dumping dictionary file",
                                         "writing ",
                                         "finished in ",
                                         "read "};

// A line longer than this is taken as ended there: no line of indexer's is nearly as long.
constexpr std::size_t LongestLine = 4096;

bool StartsWith(std::string_view Text, std::string_view Start) { return Text.substr(0, Start.size()) == Start; }

// The count of "WORD N docs...", after Start; nothing for another line.
std::optional<std::int64_t> Docs(std::string_view Text, std::string_view Start) {
  if (!StartsWith(Text, Start))
    return std::nullopt;
  Text.remove_prefix(Start.size());
  std::int64_t Count = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Count);
  if (Error != std::errc() || !StartsWith(Text.substr(static_cast<std::size_t>(End - Text.data())), " docs"))
    return std::nullopt;
  return Count;
}

} // namespace

void TIndexerOutput::Add(std::string_view Bytes) {
  for (const char C : Bytes) {
    if (C == '\n' || C == '\r') {
      Line(FPartial);
      FPartial.clear();
    } else if (FPartial.size() == LongestLine) {
      Line(FPartial);
      FPartial.assign(1, C);
    } else {
      FPartial += C;
    }
  }
}

void TIndexerOutput::Finish() {
  Line(FPartial);
  FPartial.clear();
}

void TIndexerOutput::Line(std::string_view Text) {
  if (Text.empty())
    return;
  if (const auto Collected = Docs(Text, "collected ")) {
    FCollected = *Collected;
    return;
  }
  if (const auto Stored = Docs(Text, "total ")) {
    FStored = FCollected = *Stored;
    return;
  }
  const bool Error = StartsWith(Text, "FATAL:") || StartsWith(Text, "ERROR:");
  FFailed = FFailed || Error;
  const bool Warning = StartsWith(Text, "WARNING:");
  if (!Error && !Warning) {
    for (const std::string_view Own : OwnLines)
      if (StartsWith(Text, Own))
        return;
    // indextool --buildidf's count: "1000 documents, 2004 words (...)"
    if (std::isdigit(static_cast<unsigned char>(Text.front())) && Text.find(" documents, ") != std::string_view::npos)
      return;
  }
  std::vector<std::string>& Kept = Warning ? FWarnings : FReasons;
  if (Kept.size() < MaxLines)
    Kept.emplace_back(Text);
  else
    ++(Warning ? FMoreWarnings : FMoreReasons);
}

std::vector<std::string> TIndexerOutput::Reasons() const {
  const bool Own = !FReasons.empty();
  std::vector<std::string> Lines = Own ? FReasons : FWarnings;
  if (const std::size_t More = Own ? FMoreReasons : FMoreWarnings; More > 0)
    Lines.push_back("(and " + std::to_string(More) + " more lines)");
  return Lines;
}

} // namespace tolvane::search
