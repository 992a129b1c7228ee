// MariaDbLink.h - a connection to one searchd through the MariaDB client library, which speaks the MySQL
// protocol of SphinxQL: batches sent as several statements at once, each wait bounded.
#pragma once

#include "search/ServerConfig.h"
#include "search/SphinxQL.h"

#include <memory>
#include <vector>

namespace tolvane::search {

struct TLinkTimeouts {
  unsigned ConnectSeconds = 2; // searchd down: answered at once with the error
  unsigned ReadSeconds = 10;   // beyond the queries' own max_query_time
  unsigned WriteSeconds = 10;
};

class TMariaDbLink final : public TSphinxQL {
public:
  TMariaDbLink(TSphinxQLAddress Address, TLinkTimeouts Timeouts);
  ~TMariaDbLink() override;
  TMariaDbLink(const TMariaDbLink&) = delete;
  TMariaDbLink& operator=(const TMariaDbLink&) = delete;

  // Connects when not connected; a connection that broke since the last batch (searchd restarted) is made
  // anew once.
  TBatchResult Batch(const std::vector<std::string>& Statements) override;

  // Once per process, before any thread uses a link; and once per thread that does, at its start and end.
  static void StartLibrary();
  static void StartThread();
  static void EndThread();

private:
  struct TConnection;
  TBatchResult Send(const std::vector<std::string>& Statements, bool& Broken);

  TSphinxQLAddress FAddress;
  TLinkTimeouts FTimeouts;
  std::unique_ptr<TConnection> FConnection;
};

// The links of one thread, one for each searchd, made when first used.
class TMariaDbLinks final : public TLinks {
public:
  TMariaDbLinks(const std::vector<TSphinxQLAddress>& Searchds, TLinkTimeouts Timeouts);
  TSphinxQL& Link(std::size_t Searchd, std::size_t Lane) override;

private:
  std::vector<TSphinxQLAddress> FSearchds;
  TLinkTimeouts FTimeouts;
  std::vector<std::vector<std::unique_ptr<TMariaDbLink>>> FLinks; // of each searchd, of each lane
};

} // namespace tolvane::search
