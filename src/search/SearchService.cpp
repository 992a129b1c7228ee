// SearchService.cpp - one search over every database served.
#include "search/SearchService.h"

#include "errors/Exceptions.h"
#include "platform/Server.h"
#include "search/ShareFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>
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
  const auto Data = sys::FileModified(Database.Path);
  for (const TPart& Part : Database.Parts) {
    const auto Index = Part.IndexFile.empty() ? std::nullopt : sys::FileModified(Part.IndexFile);
    if (Data && Index && *Data > *Index)
      return true;
  }
  return false;
}

// One statement of a search and its SHOW META: of a database's part.
struct TAsked {
  std::size_t Database, Part;
  std::string Statement;
};

// What the statements of one lane of one searchd came to.
struct TLaneOutcome {
  std::vector<TMatch> Matches;
  std::int64_t Total = 0;
  std::map<std::size_t, std::string> Failed; // database -> searchd's message
  std::vector<std::size_t> Unreached;        // databases whose searchd could not be reached
  std::string Down;                          // why, for the log
};

// The statements of one lane, one batch after another on its own connection: a statement that fails ends its
// batch, so what came after it is sent again; one that failed for an agent that could not be reached is sent
// again until the master answers it, within a bound. A lane holds one statement at least.
TLaneOutcome RunLane(const TServed& Served, const TSearchLimits& Limits, TSphinxQL& Link, std::vector<TAsked> Pending) {
  TLaneOutcome Outcome;
  const auto Deadline = std::chrono::steady_clock::now() + Limits.RetryFor;
  std::chrono::milliseconds Pause{10};
  do {
    std::vector<std::string> Batch;
    for (const TAsked& Asked : Pending) {
      Batch.push_back(Asked.Statement);
      Batch.push_back("SHOW META");
    }
    const TBatchResult Result = Link.Batch(Batch);
    std::size_t Done = 0; // statements of Pending answered, or failed for good
    bool Again = false;
    for (; Done < Pending.size(); ++Done) {
      const TAsked& Asked = Pending[Done];
      if (Result.Results.size() <= 2 * Done)
        break; // not answered: its batch ended before it
      const TStatementResult& Select = Result.Results[2 * Done];
      if (!Select.Error.empty()) {
        Again = AgentUnreachable(Select.Error) && std::chrono::steady_clock::now() < Deadline;
        if (!Again) {
          Outcome.Failed[Asked.Database] = Select.Error;
          ++Done;
        }
        break;
      }
      if (Result.Results.size() <= 2 * Done + 1)
        break;
      const TStatementResult& Meta = Result.Results[2 * Done + 1];
      if (!Meta.Error.empty()) {
        Outcome.Failed[Asked.Database] = Meta.Error;
        continue;
      }
      // A part's ids count its own records: its first record is the database's FirstRecord + 1.
      const std::int64_t Before = Served.Databases[Asked.Database].Parts[Asked.Part].FirstRecord;
      for (const auto& Row : Select.Rows)
        if (Row.size() >= 2)
          Outcome.Matches.push_back({Asked.Database, Before + Integer(Row[0]), Integer(Row[1])});
      for (const auto& Row : Meta.Rows)
        if (Row.size() >= 2 && Row[0] == "total_found")
          Outcome.Total += Integer(Row[1]);
    }
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(Done));
    if (Pending.empty())
      break;
    if (!Result.ConnectionError.empty()) {
      for (const TAsked& Asked : Pending) {
        Outcome.Failed[Asked.Database] = Result.ConnectionError;
        Outcome.Unreached.push_back(Asked.Database);
      }
      Outcome.Down = Result.ConnectionError;
      break;
    }
    if (Again) {
      std::this_thread::sleep_for(Pause);
      Pause = std::min(Pause * 2, std::chrono::milliseconds{200});
    } else if (Done == 0) {
      // Neither answered nor failed: searchd ended the batch at this statement without a word of why. It fails
      // alone; those after it are sent again.
      Outcome.Failed[Pending.front().Database] = "searchd answered no result";
      Pending.erase(Pending.begin());
    }
  } while (!Pending.empty());
  return Outcome;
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

  // Each database's query by its own index's rule, one statement for each part that serves it.
  std::vector<std::size_t> Searched;
  std::vector<TQuery> Queries(FServed.Databases.size());
  // For each searchd, its lanes: the statements sent on one connection. Lane K holds part K of every database
  // of that searchd that has one, so that the parts of a database are searched at once, each on its own.
  std::vector<std::vector<std::vector<TAsked>>> Lanes(FServed.Searchds.size());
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
    // A part weighs its terms by the IDF of the whole database, from its global_idf file. searchd 2.2 computes
    // that IDF by the formula it names "plain" when asked for "normalized" and the other way round, so a part is
    // asked for "plain" to be weighed by log((N-n+1)/n), as one index over the whole is by default.
    auto& OfSearchd = Lanes[Database.Searchd];
    OfSearchd.resize(std::max(OfSearchd.size(), Database.Parts.size()));
    for (std::size_t K = 0; K < Database.Parts.size(); ++K)
      OfSearchd[K].push_back({D, K,
                              "SELECT id, WEIGHT() FROM " + Database.Parts[K].Index + " WHERE MATCH(" +
                                  SqlString(Query.Match) + ") ORDER BY WEIGHT() DESC, id ASC LIMIT 0, " +
                                  std::to_string(Need) +
                                  " OPTION max_matches=" + std::to_string(std::max<std::size_t>(Need, 1)) +
                                  ", max_query_time=" + std::to_string(FLimits.QueryTimeMs) +
                                  (Database.Parts[K].GlobalIdf ? ", global_idf=1, idf='plain'" : "")});
  }
  if (TooLong) {
    Answer.Status = TSearchAnswer::TStatus::TooLong;
    return Answer;
  }
  if (Searched.empty()) {
    Answer.Status = TSearchAnswer::TStatus::NoWord;
    return Answer;
  }

  // Every lane of every searchd at once, each on its own connection: the first here, the others in threads of
  // their own. No lane is empty: a searchd has as many as the most parts of a database searched there, which has
  // a statement in each.
  std::vector<std::pair<TSphinxQL*, std::vector<TAsked>*>> Runs;
  for (std::size_t S = 0; S < Lanes.size(); ++S)
    for (std::size_t K = 0; K < Lanes[S].size(); ++K)
      Runs.push_back({&Links.Link(S, K), &Lanes[S][K]});
  std::vector<TLaneOutcome> Outcomes(Runs.size());
  {
    std::vector<std::jthread> Threads;
    for (std::size_t R = 1; R < Runs.size(); ++R)
      Threads.emplace_back(
          [&, R] { Outcomes[R] = RunLane(FServed, FLimits, *Runs[R].first, std::move(*Runs[R].second)); });
    Outcomes[0] = RunLane(FServed, FLimits, *Runs[0].first, std::move(*Runs[0].second));
  }
  std::vector<std::vector<TMatch>> Matches(FServed.Databases.size());
  std::map<std::size_t, std::string> Failed; // database -> searchd's message
  std::set<std::size_t> Unreached;           // databases whose searchd could not be reached
  std::set<std::string> Down;
  for (std::size_t R = 0; R < Outcomes.size(); ++R) {
    TLaneOutcome& Outcome = Outcomes[R];
    for (const TMatch& Match : Outcome.Matches)
      Matches[Match.Database].push_back(Match);
    Answer.Total += Outcome.Total;
    Failed.merge(Outcome.Failed);
    Unreached.insert(Outcome.Unreached.begin(), Outcome.Unreached.end());
    if (!Outcome.Down.empty())
      Down.insert("searchd " + FServed.Searchds[FServed.Databases[Outcome.Unreached.front()].Searchd].Text() + ": " +
                  Outcome.Down);
  }
  Answer.Log.insert(Answer.Log.end(), Down.begin(), Down.end());
  for (const auto& [D, Message] : Failed) {
    const std::string& Name = FServed.Databases[D].Name;
    const bool Unreachable = Unreached.count(D) != 0;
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
      // Its first part's index, whose settings every part has.
      const TBatchResult Result =
          Links.Link(Database.Searchd, 0)
              .Batch({"CALL SNIPPETS((" + Texts + "), '" + Database.Parts[0].Index + "', " +
                      SqlString(Queries[D].Marking) + ", '" + MarkOpen + "' AS before_match, '" + MarkClose +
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
    const TBatchResult Result = Links.Link(S, 0).Batch({"SHOW STATUS LIKE 'uptime'"});
    if (Result.Results.empty() || !Result.Results[0].Error.empty()) {
      Healthy = false;
      Log.push_back("searchd " + FServed.Searchds[S].Text() + ": " +
                    (Result.Results.empty() ? Result.ConnectionError : Result.Results[0].Error));
    }
  }
  return Healthy;
}

} // namespace tolvane::search
