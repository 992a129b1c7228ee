// Pages.h - the search server's HTTP interface, as requests and responses: the search page (rendered here, so
// that it works without JavaScript), the JSON API, the health check and the page's style and script. The
// HTTP library's shell (HttpServer.h) hands requests in and responses out.
//
//   GET /                     the page; with ?q=TEXT&field=any|name|nick|ext|tth&db=NAME&page=N, its results
//   GET /api/search?q=...     the same as JSON: {"query", "total", "results": [...], "errors": [...]}
//   GET /health               whether searchd answers: 200 or 503
//   GET /style.css, /search.js
#pragma once

#include "search/Markup.h"
#include "search/SearchService.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::search {

struct THttpRequest {
  std::string Method, Path;
  // The query string's parameters, decoded, in their order; a name given twice counts the first time.
  std::vector<std::pair<std::string, std::string>> Parameters;
  const std::string* Parameter(std::string_view Name) const;
};

struct THttpResponse {
  int Status = 200;
  std::string ContentType;
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;
};

class TSearchPages {
public:
  explicit TSearchPages(const TSearchService& Service) : FService(Service) {}

  // What needs no searchd - the style and the script, an unknown path, a method not served - answered at once;
  // nothing for a request that a worker answers with Respond.
  std::optional<THttpResponse> Immediate(const THttpRequest& Request) const;

  // A request that searches (or asks after searchd's health). What failed and why goes to Log, never to the
  // answer.
  THttpResponse Respond(const THttpRequest& Request, TLinks& Links, std::vector<std::string>& Log) const;

  // The answer when every worker is busy and the queue is full.
  THttpResponse Busy() const;

  // The headers every response has: the page's script and style from this server only, and no content
  // type guessed.
  static void AddCommonHeaders(THttpResponse& Response);

private:
  const TSearchService& FService;
};

} // namespace tolvane::search
