// BuildProgress.h - what tolvane-search index shows of its work: a line for each database (its records indexed of
// all it has, its parts built, the time it has taken and an estimate of the time left), redrawn in place on a
// terminal; and the summary at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::search {

struct TDatabaseProgress {
  enum class TStage { Waiting, Indexing, BuildingIdf, Built, Failed, Stopped };
  std::string Name;
  TStage Stage = TStage::Waiting;
  std::int64_t Done = 0;             // records indexed so far, its parts' added up
  std::optional<std::int64_t> Total; // its records, where the sources of its indexes run the converter
  int Parts = 1, PartsBuilt = 0;     // Parts is 1 for a database whole
  double Elapsed = 0;                // seconds since its first index started
};

// A time in seconds as M:SS, or H:MM:SS from an hour.
std::string Duration(double Seconds);
// A number with its thousands apart: 1,234,567.
std::string Grouped(std::int64_t Number);
// The seconds left to index Total records, at the rate of Done in Elapsed seconds; nothing before anything is
// done.
std::optional<double> Remaining(std::int64_t Done, std::int64_t Total, double Elapsed);

// The line of a database, its name padded to NameWidth:
//   shares   333 of 1,000 records  33%  1 of 3 parts  0:01, about 0:02 left
// and once every record is read, what indexer does until it ends: "..., writing the indexes".
std::string ProgressLine(const TDatabaseProgress& Database, std::size_t NameWidth);
// The line of a database once it is built: "shares  built: 1,000 records in 3 parts, 0:04".
std::string BuiltLine(const TDatabaseProgress& Database, std::size_t NameWidth);

// The lines of the databases not yet built, each cut to Columns - 1 characters (a line that fills the last column
// would move the cursor on), at most Rows - 1 of them, the last saying how many more there are where they do not
// fit.
std::vector<std::string> StatusLines(const std::vector<TDatabaseProgress>& Databases, std::size_t NameWidth,
                                     int Columns, int Rows);

// What rewrites the Previous lines last drawn, the cursor at the start of the line below them: the lines Above,
// which stay, and then Lines, drawn again next time.
std::string Redraw(std::size_t Previous, const std::vector<std::string>& Above, const std::vector<std::string>& Lines);

// The summary: how many databases were built of how many, in how long, and a line for each (its records, parts
// and time, or that it failed or was stopped).
std::string Summary(const std::vector<TDatabaseProgress>& Databases, double Elapsed);

} // namespace tolvane::search
