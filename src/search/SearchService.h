// SearchService.h - one search, from what a user typed to the page of results: the query of each database made
// by its index's rule, one batch of statements for each searchd, the matches merged by weight, their records
// read from the database files, and the words found marked in the names. No HTTP here, and searchd behind
// TLinks, so that all of it is tested without a socket.
#pragma once

#include "search/QueryRule.h"
#include "search/Results.h"
#include "search/ServerConfig.h"
#include "search/SphinxQL.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::search {

struct TSearchLimits {
  std::size_t PageSize = 20;
  // Matches beyond these are not paged to: searchd keeps this many of a query, best first.
  std::size_t MaxResults = 1000;
  // How long searchd may take over a query, in milliseconds (its max_query_time).
  int QueryTimeMs = 5000;
  // How long a statement that failed because a searchd agent could not be reached is sent again: until a
  // master has left out a mirror that stopped.
  std::chrono::milliseconds RetryFor{3000};
};

struct TSearchRequest {
  std::string Query; // valid UTF-8
  TField Field = TField::Any;
  std::optional<std::size_t> Database; // one database, or all
  std::size_t Page = 1;                // from 1
};

struct TDatabaseError {
  std::string Database;
  std::string Message; // in plain words, for the page; searchd's own goes to the log
};

struct TSearchAnswer {
  enum class TStatus {
    Answered, // results, or none, with the errors of the databases that failed
    NoWord,   // nothing to search for: no statement was sent
    TooLong,  // refused: longer than TQueryRule::MaxCharacters
    Down,     // no searchd of the databases searched answers
  } Status = TStatus::Answered;
  std::int64_t Total = 0; // matches found in all databases
  std::size_t Shown = 0;  // the matches that can be paged to: Total, or MaxResults where it stops paging
  std::size_t Pages = 0;  // pages of Shown
  std::vector<TResult> Results;
  std::vector<TDatabaseError> Errors;
  std::vector<std::string> Stale; // databases whose file is newer than their index
  std::vector<std::string> Log;   // what searchd said of what failed
};

class TSearchService {
public:
  // IsStale tells whether a database's file is newer than its index; by default from the files' times.
  TSearchService(TServed Served, TSearchLimits Limits, std::function<bool(const TDatabase&)> IsStale = {});

  const TServed& Served() const { return FServed; }
  const TSearchLimits& Limits() const { return FLimits; }
  // The last page that can be asked for.
  std::size_t MaxPage() const { return (FLimits.MaxResults + FLimits.PageSize - 1) / FLimits.PageSize; }
  // The database of a name, or nothing.
  std::optional<std::size_t> DatabaseNamed(std::string_view Name) const;

  // One search; Request.Page at most MaxPage().
  TSearchAnswer Search(const TSearchRequest& Request, TLinks& Links) const;

  // Whether every searchd answers; what failed goes to Log.
  bool Healthy(TLinks& Links, std::vector<std::string>& Log) const;

  // Marking brackets that no text of the feed holds: the feed drops control characters.
  static constexpr char MarkOpen = '\x02', MarkClose = '\x03';

private:
  TServed FServed;
  TSearchLimits FLimits;
  std::function<bool(const TDatabase&)> FIsStale;
};

} // namespace tolvane::search
