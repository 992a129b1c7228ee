// HttpServer.h - the search pages served over HTTP by libmicrohttpd.
//
// One thread of the library waits on every connection; a request that searches is handed to a pool of worker
// threads with a queue of bounded length (beyond it, 503 at once), and its connection set aside meanwhile, so
// that an idle connection (keep-alive) holds no worker. Every wait is bounded: an idle connection is closed
// after a while, a search by searchd's max_query_time and the client's read timeout. One line per request is
// logged on standard error.
#pragma once

#include "search/MariaDbLink.h"
#include "search/Pages.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace tolvane::search {

// Lines of the log, each written whole to standard error.
class TLog {
public:
  void Line(const std::string& Text);

private:
  std::mutex FMutex;
};

struct THttpOptions {
  int ListenSocket = -1;
  std::size_t Threads = 8;
  std::size_t Queue = 64;
  unsigned ConnectionLimit = 1024;
  unsigned IdleSeconds = 15; // an idle connection is closed after this
  TLinkTimeouts Timeouts;
};

class THttpServer {
public:
  // Serves from now on; raises std::runtime_error when the library cannot start.
  THttpServer(const TSearchPages& Pages, const std::vector<TSphinxQLAddress>& Searchds, THttpOptions Options,
              TLog& Log);
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Takes no new connection, answers the requests under way, and stops.
  void Stop();

  struct TState;

private:
  std::unique_ptr<TState> FState;
};

} // namespace tolvane::search
