// SphinxQL.h - what the search server asks of a searchd: batches of SphinxQL statements sent in one round trip,
// and their results. The MariaDB client library speaks it (MariaDbLink.h); tests put their own searchd in its
// place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolvane::search {

struct TStatementResult {
  std::string Error; // searchd's message where the statement failed; empty where it succeeded
  std::vector<std::vector<std::string>> Rows;
};

struct TBatchResult {
  // One result per statement answered, in their order. A statement that fails ends the batch: it is the last
  // one answered, and those after it never run.
  std::vector<TStatementResult> Results;
  // Why searchd gave no (further) answer: it cannot be reached, or the connection broke or timed out.
  std::string ConnectionError;
};

class TSphinxQL {
public:
  virtual ~TSphinxQL() = default;
  virtual TBatchResult Batch(const std::vector<std::string>& Statements) = 0;
};

// The connections of one thread of the server to each searchd (by its number): as many to each as it has lanes,
// statements sent at once on connections of their own.
class TLinks {
public:
  virtual ~TLinks() = default;
  // The connection of a lane; one that is asked for the first time is made then. Asked for by one thread, and
  // then used by as many threads as lanes, each its own.
  virtual TSphinxQL& Link(std::size_t Searchd, std::size_t Lane) = 0;
};

} // namespace tolvane::search
