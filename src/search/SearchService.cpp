// SearchService.cpp - one search over every database served.
#include "search/SearchService.h"

#include "errors/Exceptions.h"
#include "platform/Server.h"
#include "search/ShareFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <thread>

namespace tolvane::search {

namespace {

std::int64_t Integer(const std::string& Text) {
  std::int64_t Value = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return Value;
}

bool Contains(std::string_view Text, std::string_view Part) { return Text.find(Part) != std::string_view::npos; }

// What a database's failed statement means for its users, in plain words.
std::string PlainWords(std::string_view Error) {
  if (Contains(Error, "unknown local index") || Contains(Error, "no such index") || Contains(Error, "no enabled"))
    return "its index is not served";
  if (Contains(Error, "agent"))
    return "a search server of it does not answer";
  return "the search failed";
}

// A statement that failed because the master could not reach an agent or lost it meanwhile (it is stopping,
// stopped, or restarting: "connect() failed", "handshake failure", "Connection reset by peer", "failed to receive
// reply header", "agent closed connection"), which the master answers once it has left that agent out, or from a
// mirror: worth sending again.
bool AgentUnreachable(std::string_view Error) {
  std::string Small(Error);
  for (char& C : Small)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  if (!Contains(Small, "agent"))
    return false;
  for (const std::string_view Sign :
       {"connect", "handshake", "reset by peer", "refused", "failed to receive", "closed"})
    if (Contains(Small, Sign))
      return true;
  return false;
}

bool DefaultIsStale(const TDatabase& Database) {
  if (Database.IndexFile.empty())
    return false;
  const auto Data = sys::FileModified(Database.Path);
  const auto Index = sys::FileModified(Database.IndexFile);
  return Data && Index && *Data > *Index;
}

} // namespace

TSearchService::TSearchService(TServed Served, TSearchLimits Limits, std::function<bool(const TDatabase&)> IsStale)
    : FServed(std::move(Served)), FLimits(Limits), FIsStale(IsStale ? std::move(IsStale) : DefaultIsStale) {}

std::optional<std::size_t> TSearchService::DatabaseNamed(std::string_view Name) const {
  for (std::size_t I = 0; I < FServed.Databases.size(); ++I)
    if (FServed.Databases[I].Name == Name)
      return I;
  return std::nullopt;
}

TSearchAnswer TSearchService::Search(const TSearchRequest& Request, TLinks& Links) const {
  TSearchAnswer Answer;
  const std::size_t Offset = (Request.Page - 1) * FLimits.PageSize;
  const std::size_t Need = std::min(Offset + FLimits.PageSize, FLimits.MaxResults);

  // Each database's query by its own index's rule.
  std::vector<std::size_t> Searched;
  std::vector<std::string> Statements(FServed.Databases.size());
  std::vector<TQuery> Queries(FServed.Databases.size());
  bool TooLong = false;
  for (std::size_t D = 0; D < FServed.Databases.size(); ++D) {
    if (Request.Database && *Request.Database != D)
      continue;
    const TDatabase& Database = FServed.Databases[D];
    const TQuery Query = Database.Rule->Make(Request.Query, Request.Field);
    TooLong = TooLong || Query.Status == TQuery::TStatus::TooLong;
    if (Query.Status != TQuery::TStatus::Words)
      continue;
    Searched.push_back(D);
    Queries[D] = Query;
    Statements[D] = "SELECT id, WEIGHT() FROM " + Database.Name + " WHERE MATCH(" + SqlString(Query.Match) +
                    ") ORDER BY WEIGHT() DESC, id ASC LIMIT 0, " + std::to_string(Need) +
                    " OPTION max_matches=" + std::to_string(std::max<std::size_t>(Need, 1)) +
                    ", max_query_time=" + std::to_string(FLimits.QueryTimeMs);
  }
  if (TooLong) {
    Answer.Status = TSearchAnswer::TStatus::TooLong;
    return Answer;
  }
  if (Searched.empty()) {
    Answer.Status = TSearchAnswer::TStatus::NoWord;
    return Answer;
  }

  // One batch for each searchd: each database's query and its SHOW META. A statement that fails ends its batch,
  // so what came after it is sent again; one that failed for an agent that could not be reached is sent again
  // until the master answers it, within a bound.
  std::vector<std::vector<TMatch>> Matches(FServed.Databases.size());
  std::map<std::size_t, std::string> Failed; // database -> searchd's message
  std::vector<std::size_t> Unreached;        // databases whose searchd could not be reached

  for (std::size_t S = 0; S < FServed.Searchds.size(); ++S) {
    std::vector<std::size_t> Pending;
    for (const std::size_t D : Searched)
      if (FServed.Databases[D].Searchd == S)
        Pending.push_back(D);
    const auto Deadline = std::chrono::steady_clock::now() + FLimits.RetryFor;
    std::chrono::milliseconds Pause{10};
    while (!Pending.empty()) {
      std::vector<std::string> Batch;
      for (const std::size_t D : Pending) {
        Batch.push_back(Statements[D]);
        Batch.push_back("SHOW META");
      }
      const TBatchResult Result = Links.Link(S).Batch(Batch);
      std::size_t Done = 0; // databases of Pending answered, or failed for good
      bool Again = false;
      for (; Done < Pending.size(); ++Done) {
        const std::size_t D = Pending[Done];
        if (Result.Results.size() <= 2 * Done)
          break; // not answered: its batch ended before it
        const TStatementResult& Select = Result.Results[2 * Done];
        if (!Select.Error.empty()) {
          Again = AgentUnreachable(Select.Error) && std::chrono::steady_clock::now() < Deadline;
          if (!Again) {
            Failed[D] = Select.Error;
            ++Done;
          }
          break;
        }
        if (Result.Results.size() <= 2 * Done + 1)
          break;
        const TStatementResult& Meta = Result.Results[2 * Done + 1];
        if (!Meta.Error.empty()) {
          Failed[D] = Meta.Error;
          continue;
        }
        for (const auto& Row : Select.Rows)
          if (Row.size() >= 2)
            Matches[D].push_back({D, Integer(Row[0]), Integer(Row[1])});
        for (const auto& Row : Meta.Rows)
          if (Row.size() >= 2 && Row[0] == "total_found")
            Answer.Total += Integer(Row[1]);
      }
      Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(Done));
      if (Pending.empty())
        break;
      if (!Result.ConnectionError.empty()) {
        for (const std::size_t D : Pending)
          Failed[D] = Result.ConnectionError;
        Unreached.insert(Unreached.end(), Pending.begin(), Pending.end());
        Answer.Log.push_back("searchd " + FServed.Searchds[S].Text() + ": " + Result.ConnectionError);
        break;
      }
      if (Again) {
        std::this_thread::sleep_for(Pause);
        Pause = std::min(Pause * 2, std::chrono::milliseconds{200});
      } else if (Done == 0) {
        // Neither answered nor failed: searchd ended the batch at this database's statements without a word of
        // why. It fails alone; those after it are sent again.
        Failed[Pending.front()] = "searchd answered no result";
        Pending.erase(Pending.begin());
      }
    }
  }
  for (const auto& [D, Message] : Failed) {
    const std::string& Name = FServed.Databases[D].Name;
    const bool Unreachable = std::find(Unreached.begin(), Unreached.end(), D) != Unreached.end();
    Answer.Errors.push_back({Name, Unreachable ? "its search server does not answer" : PlainWords(Message)});
    if (!Unreachable)
      Answer.Log.push_back("database " + Name + ": " + Message);
  }
  if (Unreached.size() == Searched.size()) {
    Answer.Status = TSearchAnswer::TStatus::Down;
    return Answer;
  }
  Answer.Shown =
      static_cast<std::size_t>(std::min<std::int64_t>(Answer.Total, static_cast<std::int64_t>(FLimits.MaxResults)));
  Answer.Pages = (Answer.Shown + FLimits.PageSize - 1) / FLimits.PageSize;
  for (const std::size_t D : Searched)
    if (Failed.count(D) == 0 && FIsStale(FServed.Databases[D]))
      Answer.Stale.push_back(FServed.Databases[D].Name);

  // The page's matches and their records, read database by database.
  const std::vector<TMatch> Page =
      MergePage(Matches, Offset, std::min(FLimits.PageSize, Need - std::min(Need, Offset)));
  std::vector<TResult> Results(Page.size());
  std::map<std::size_t, std::vector<std::size_t>> OfDatabase; // database -> its results' places on the page
  for (std::size_t I = 0; I < Page.size(); ++I)
    OfDatabase[Page[I].Database].push_back(I);
  for (const auto& [D, Places] : OfDatabase) {
    const TDatabase& Database = FServed.Databases[D];
    std::vector<std::int64_t> Records;
    for (const std::size_t I : Places)
      Records.push_back(Page[I].Record);
    std::vector<TShare> Shares;
    try {
      Shares = Database.File->Read(Records);
    } catch (const Exception& E) { // GCOVR_EXCL_BR_LINE: reading raises the program's errors alone
      Answer.Errors.push_back({Database.Name, "its database file cannot be read"});
      Answer.Log.push_back("database " + Database.Name + ": " + E.Message());
      TShare Gone;
      Gone.Gone = true;
      Shares.assign(Records.size(), Gone);
    }
    for (std::size_t K = 0; K < Places.size(); ++K) {
      TResult& Result = Results[Places[K]];
      Result.Database = Database.Name;
      Result.Record = Records[K];
      Result.Share = std::move(Shares[K]);
      Result.Magnet = Result.Share.Gone ? std::string() : MagnetLink(Result.Share.Tth, Result.Share.Name);
      Result.Marked = Html(Result.Share.Name);
    }
  }

  // The words found marked in the names, by each database's index. searchd takes CALL SNIPPETS alone, never in a
  // batch: one round trip for each database on the page. Of an index served by agents it makes none: there the
  // words are made from the index's characters here.
  if (Request.Field == TField::Any || Request.Field == TField::Name) {
    for (const auto& [D, Places] : OfDatabase) {
      const TDatabase& Database = FServed.Databases[D];
      if (Database.Distributed) {
        for (const std::size_t I : Places)
          if (!Results[I].Share.Gone)
            Results[I].Marked = MarkName(Results[I].Share.Name,
                                         Database.Rule->Mark(Results[I].Share.Indexed, Queries[D], MarkOpen, MarkClose),
                                         MarkOpen, MarkClose);
        continue;
      }
      std::string Texts;
      std::vector<std::size_t> Shown;
      for (const std::size_t I : Places) {
        if (Results[I].Share.Gone)
          continue;
        // A tab, the one control character the index keeps, separates words as a blank does.
        std::string Text = Results[I].Share.Indexed;
        std::replace(Text.begin(), Text.end(), '\t', ' ');
        Texts += (Texts.empty() ? "" : ", ") + SqlString(Text);
        Shown.push_back(I);
      }
      if (Shown.empty())
        continue;
      const TBatchResult Result =
          Links.Link(Database.Searchd)
              .Batch({"CALL SNIPPETS((" + Texts + "), '" + Database.Name + "', " + SqlString(Queries[D].Marking) +
                      ", '" + MarkOpen + "' AS before_match, '" + MarkClose +
                      "' AS after_match, 0 AS limit, 0 AS limit_passages, 0 AS limit_words, "
                      "'none' AS html_strip_mode, 1 AS query_mode, 0 AS allow_empty)"});
      if (Result.Results.empty() || !Result.Results[0].Error.empty()) {
        Answer.Log.push_back("marking in " + Database.Name + ": " +
                             (Result.Results.empty() ? Result.ConnectionError : Result.Results[0].Error));
        continue;
      }
      const auto& Rows = Result.Results[0].Rows;
      for (std::size_t R = 0; R < Shown.size() && R < Rows.size(); ++R)
        if (!Rows[R].empty()) {
          TResult& Marked = Results[Shown[R]];
          Marked.Marked = MarkName(Marked.Share.Name, Rows[R][0], MarkOpen, MarkClose);
        }
    }
  }
  Answer.Results = GroupByHash(std::move(Results));
  return Answer;
}

bool TSearchService::Healthy(TLinks& Links, std::vector<std::string>& Log) const {
  bool Healthy = true;
  for (std::size_t S = 0; S < FServed.Searchds.size(); ++S) {
    const TBatchResult Result = Links.Link(S).Batch({"SHOW STATUS LIKE 'uptime'"});
    if (Result.Results.empty() || !Result.Results[0].Error.empty()) {
      Healthy = false;
      Log.push_back("searchd " + FServed.Searchds[S].Text() + ": " +
                    (Result.Results.empty() ? Result.ConnectionError : Result.Results[0].Error));
    }
  }
  return Healthy;
}

} // namespace tolvane::search
