// FakeSearchd.h - a searchd of the tests' own behind TLinks: each index answers with the matches it is given,
// whatever the query, and fails as it is told to; every batch sent is kept.
#pragma once

#include "search/SphinxQL.h"

#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace tolvane::search::test {

struct TFakeIndex {
  std::vector<std::pair<std::int64_t, std::int64_t>> Matches; // record, weight; best first
  std::int64_t Total = -1;                                    // total_found; the matches' count when -1
  std::string Error;                                          // its query fails with this
  int FailTimes = -1;                                         // ... so many times (-1: always)
  // Its SHOW META: answered, failed, or never answered (the batch ends after the query, without an error).
  // OneColumn: rows of one column, which tell no total.
  enum class TMeta { Answered, Fails, Missing, OneColumn } Meta = TMeta::Answered;
  bool OneColumn = false; // rows of the id alone
};

class TFakeSearchd final : public TSphinxQL {
public:
  std::map<std::string, TFakeIndex> Indexes;
  std::string Down;                       // the connection error of every batch, where not empty
  std::string SnippetsError, StatusError; // CALL SNIPPETS and SHOW STATUS fail with these, where not empty
  bool SnippetsLost = false;              // the connection breaks at CALL SNIPPETS
  int SnippetRows = -1;                   // CALL SNIPPETS answers a row a text (-1), or so many empty rows
  std::vector<std::vector<std::string>> Sent;

  TBatchResult Batch(const std::vector<std::string>& Statements) override {
    const std::lock_guard Lock(FMutex);
    Sent.push_back(Statements);
    TBatchResult Result;
    if (!Down.empty()) {
      Result.ConnectionError = Down;
      return Result;
    }
    static const std::regex Select(
        R"(^SELECT id, WEIGHT\(\) FROM (\w+) WHERE MATCH\('.*'\) ORDER BY WEIGHT\(\) DESC, )"
        R"(id ASC LIMIT 0, (\d+) OPTION max_matches=(\d+), max_query_time=\d+(, global_idf=1, idf='plain')?$)");
    static const std::regex Snippets(R"(^CALL SNIPPETS\(\((.*)\), '(\w+)', '.*)");
    std::int64_t Total = 0;
    const TFakeIndex* Last = nullptr;
    for (const std::string& Statement : Statements) {
      std::smatch Found;
      if (std::regex_match(Statement, Found, Select)) {
        TFakeIndex& Index = Indexes[Found[1]];
        Last = &Index;
        if (!Index.Error.empty() && Index.FailTimes != 0) {
          if (Index.FailTimes > 0)
            --Index.FailTimes;
          Result.Results.push_back({Index.Error, {}});
          return Result;
        }
        TStatementResult Rows;
        const std::size_t Limit = std::stoul(Found[2]);
        for (std::size_t I = 0; I < Index.Matches.size() && I < Limit; ++I) {
          Rows.Rows.push_back({std::to_string(Index.Matches[I].first), std::to_string(Index.Matches[I].second)});
          if (Index.OneColumn)
            Rows.Rows.back().pop_back();
        }
        Total = Index.Total >= 0 ? Index.Total : static_cast<std::int64_t>(Index.Matches.size());
        Result.Results.push_back(std::move(Rows));
      } else if (Statement == "SHOW META") {
        if (Last != nullptr && Last->Meta == TFakeIndex::TMeta::Missing)
          return Result;
        if (Last != nullptr && Last->Meta == TFakeIndex::TMeta::Fails) {
          Result.Results.push_back({"no meta", {}});
          return Result;
        }
        if (Last != nullptr && Last->Meta == TFakeIndex::TMeta::OneColumn)
          Result.Results.push_back({"", {{"total_found"}}});
        else
          Result.Results.push_back({"", {{"total", std::to_string(Total)}, {"total_found", std::to_string(Total)}}});
      } else if (std::regex_match(Statement, Found, Snippets)) {
        if (SnippetsLost) {
          Result.ConnectionError = "Lost connection to server during query";
          return Result;
        }
        if (!SnippetsError.empty()) {
          Result.Results.push_back({SnippetsError, {}});
          return Result;
        }
        // Each text back as it came, its first word marked.
        TStatementResult Rows;
        static const std::regex Text(R"('((?:[^'\\]|\\.)*)')");
        const std::string Texts = Found[1];
        for (auto It = std::sregex_iterator(Texts.begin(), Texts.end(), Text); It != std::sregex_iterator(); ++It) {
          std::string Unquoted = std::regex_replace((*It)[1].str(), std::regex(R"(\\(.))"), "$1");
          const std::size_t End = std::min(Unquoted.find_first_of(" .\\"), Unquoted.size());
          Rows.Rows.push_back({"\x02" + Unquoted.substr(0, End) + "\x03" + Unquoted.substr(End)});
        }
        if (SnippetRows >= 0)
          Rows.Rows.assign(static_cast<std::size_t>(SnippetRows), {});
        Result.Results.push_back(std::move(Rows));
      } else if (Statement == "SHOW STATUS LIKE 'uptime'") {
        Result.Results.push_back({StatusError, {{"uptime", "1"}}});
      } else {
        Result.Results.push_back({"sphinxql: syntax error near '" + Statement + "'", {}});
        return Result;
      }
    }
    return Result;
  }

private:
  std::mutex FMutex;
};

class TFakeLinks final : public TLinks {
public:
  explicit TFakeLinks(std::size_t Count) : Searchds(Count) {}
  std::vector<TFakeSearchd> Searchds;
  // Every lane of a searchd is the same searchd, which takes one batch at a time.
  TSphinxQL& Link(std::size_t Searchd, std::size_t) override { return Searchds[Searchd]; }
};

} // namespace tolvane::search::test
