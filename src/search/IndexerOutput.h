// IndexerOutput.h - what indexer and indextool say of their work, read from their output as it comes: the
// documents collected so far (indexer's progress, "collected N docs, X MB", which it writes to a terminal alone,
// each line ending in a carriage return), the documents stored ("total N docs, B bytes"), its errors, and the
// lines of the commands it runs ("tail: cannot open ..."), which tell why a source gave less than it should.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

class TIndexerOutput {
public:
  // Bytes of the output, in the pieces they come in: a line ends in a line feed or a carriage return.
  void Add(std::string_view Bytes);
  // The end of the output: a last line without its end is a line too.
  void Finish();

  // The documents collected so far: the last progress line's count, or the stored count once it is said.
  std::int64_t Collected() const { return FCollected; }
  // The documents stored, once indexer has said it ("total N docs").
  std::optional<std::int64_t> Stored() const { return FStored; }
  // Whether a line said "FATAL:" or "ERROR:".
  bool Failed() const { return FFailed; }
  // The lines that tell what went wrong, for a report: the errors and the lines of no form of indexer's own,
  // or, where there are none, its warnings; at most MaxLines of them, the last saying how many more there were.
  std::vector<std::string> Reasons() const;

  static constexpr std::size_t MaxLines = 20;

private:
  void Line(std::string_view Text);

  std::string FPartial; // a line not yet ended
  std::int64_t FCollected = 0;
  std::optional<std::int64_t> FStored;
  bool FFailed = false;
  std::vector<std::string> FReasons, FWarnings;
  std::size_t FMoreReasons = 0, FMoreWarnings = 0;
};

} // namespace tolvane::search
