// MariaDbLink.cpp - SphinxQL batches through the MariaDB client library.
#include "search/MariaDbLink.h"

#include <mysql.h>

namespace tolvane::search {

struct TMariaDbLink::TConnection {
  MYSQL* Handle; // never null
  explicit TConnection(MYSQL* Made) : Handle(Made) {}
  ~TConnection() { mysql_close(Handle); }
};

namespace {

// Errors of the client itself (2000 to 2999: cannot connect, connection lost, timed out), as against those of
// a statement, which searchd sends.
bool IsConnectionError(unsigned Code) { return Code - 2000 < 1000; }

std::string ErrorText(MYSQL* Handle) { return mysql_error(Handle); }

} // namespace

TMariaDbLink::TMariaDbLink(TSphinxQLAddress Address, TLinkTimeouts Timeouts)
    : FAddress(std::move(Address)), FTimeouts(Timeouts) {}
TMariaDbLink::~TMariaDbLink() = default;

void TMariaDbLink::StartLibrary() { mysql_library_init(0, nullptr, nullptr); }
void TMariaDbLink::StartThread() { mysql_thread_init(); }
void TMariaDbLink::EndThread() { mysql_thread_end(); }

TBatchResult TMariaDbLink::Batch(const std::vector<std::string>& Statements) {
  const bool WasConnected = FConnection != nullptr;
  bool Broken = false;
  TBatchResult Result = Send(Statements, Broken);
  // A connection that searchd closed since the last batch (it restarted, or timed the connection out) is made
  // anew, once, and the batch sent again whole.
  // A connection made for this batch that breaks is not made again.
  if (Broken && WasConnected) // GCOVR_EXCL_BR_LINE: see above
    Result = Send(Statements, Broken);
  return Result;
}

TBatchResult TMariaDbLink::Send(const std::vector<std::string>& Statements, bool& Broken) {
  TBatchResult Result;
  Broken = false;
  const auto Fail = [&](MYSQL* Handle) {
    Result.ConnectionError = ErrorText(Handle);
    FConnection.reset();
    Broken = true;
    return Result;
  };
  if (!FConnection) {
    MYSQL* const Handle = mysql_init(nullptr);
    if (Handle == nullptr) {                                     // GCOVR_EXCL_BR_LINE: only when memory has run out
      Result.ConnectionError = "out of memory for a connection"; // GCOVR_EXCL_LINE: only when memory has run out
      return Result;                                             // GCOVR_EXCL_LINE: only when memory has run out
    }
    auto Connection = std::make_unique<TConnection>(Handle);
    mysql_options(Handle, MYSQL_OPT_CONNECT_TIMEOUT, &FTimeouts.ConnectSeconds);
    mysql_options(Handle, MYSQL_OPT_READ_TIMEOUT, &FTimeouts.ReadSeconds);
    mysql_options(Handle, MYSQL_OPT_WRITE_TIMEOUT, &FTimeouts.WriteSeconds);
    mysql_options(Handle, MYSQL_SET_CHARSET_NAME, "utf8");
    const bool Socket = !FAddress.Socket.empty();
    if (mysql_real_connect(Handle, Socket ? nullptr : FAddress.Host.c_str(), "", nullptr, nullptr,
                           Socket ? 0 : static_cast<unsigned>(FAddress.Port),
                           Socket ? FAddress.Socket.c_str() : nullptr, CLIENT_MULTI_STATEMENTS) == nullptr) {
      Result.ConnectionError = ErrorText(Handle);
      return Result;
    }
    FConnection = std::move(Connection);
  }
  MYSQL* const Handle = FConnection->Handle;
  std::string Text;
  for (const std::string& Statement : Statements)
    (Text += Text.empty() ? "" : "; ") += Statement;
  int Status = mysql_real_query(Handle, Text.data(), static_cast<unsigned long>(Text.size()));
  while (true) {
    if (Status != 0) {
      if (IsConnectionError(mysql_errno(Handle)))
        return Fail(Handle);
      Result.Results.push_back({ErrorText(Handle), {}});
      // The statements after a failed one are not run; what a server still had to say of the batch would be
      // read off, so that the connection serves the next one. searchd says nothing more.
      while (mysql_more_results(Handle) && mysql_next_result(Handle) == 0) // GCOVR_EXCL_BR_LINE: see above
        mysql_free_result(mysql_store_result(Handle));                     // GCOVR_EXCL_LINE: see above
      return Result;
    }
    TStatementResult Statement;
    // Every statement sent has a result set (SELECT, SHOW, CALL); one without would be answered with none.
    if (MYSQL_RES* Rows = mysql_store_result(Handle)) { // GCOVR_EXCL_BR_LINE: see above
      const unsigned Columns = mysql_num_fields(Rows);
      while (MYSQL_ROW Row = mysql_fetch_row(Rows)) {
        const unsigned long* Lengths = mysql_fetch_lengths(Rows);
        std::vector<std::string> Values;
        for (unsigned C = 0; C < Columns; ++C) {
          const char* Value = Row[C] != nullptr ? Row[C] : ""; // GCOVR_EXCL_BR_LINE: searchd sends no NULL
          Values.emplace_back(Value, Lengths[C]);
        }

        Statement.Rows.push_back(std::move(Values));
      }
      mysql_free_result(Rows);
    } else if (mysql_field_count(Handle) != 0) { // GCOVR_EXCL_BR_LINE: rows were due and did not come (lost)
      return Fail(Handle);                       // GCOVR_EXCL_LINE: rows were due and did not come (lost)
    }
    Result.Results.push_back(std::move(Statement));
    if (!mysql_more_results(Handle))
      return Result;
    Status = mysql_next_result(Handle);
  }
}

TMariaDbLinks::TMariaDbLinks(const std::vector<TSphinxQLAddress>& Searchds, TLinkTimeouts Timeouts)
    : FSearchds(Searchds), FTimeouts(Timeouts), FLinks(Searchds.size()) {}

TSphinxQL& TMariaDbLinks::Link(std::size_t Searchd, std::size_t Lane) {
  auto& Lanes = FLinks[Searchd];
  while (Lanes.size() <= Lane)
    Lanes.push_back(std::make_unique<TMariaDbLink>(FSearchds[Searchd], FTimeouts));
  return *Lanes[Lane];
}

} // namespace tolvane::search
