// BuildProgress.cpp - the lines that show tolvane-search index's progress.
#include "search/BuildProgress.h"

#include <algorithm>
#include <cmath>

namespace tolvane::search {

namespace {

// Text already at or over Width comes back whole: it is not cut, and without the test the unsigned
// subtraction would wrap round to a huge count.
std::string Padded(std::string Text, std::size_t Width) {
  if (Text.size() < Width)
    Text.append(Width - Text.size(), ' ');
  return Text;
}

std::string Counted(std::int64_t Count, const char* One, const char* Many) {
  return Grouped(Count) + " " + (Count == 1 ? One : Many);
}

} // namespace

std::string Duration(double Seconds) {
  // Fractions are dropped, not rounded, and a negative time counts as 0.
  const auto Whole = static_cast<std::int64_t>(std::max(0.0, std::floor(Seconds)));
  // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as 1:02:05; 65 seconds give
  // 1:05, as the leading figure gets no zero.
  const std::int64_t Hours = Whole / 3600, Minutes = Whole / 60 % 60, Rest = Whole % 60;
  const auto Two = [](std::int64_t N) { return (N < 10 ? "0" : "") + std::to_string(N); };
  return Hours > 0 ? std::to_string(Hours) + ":" + Two(Minutes) + ":" + Two(Rest)
                   : std::to_string(Minutes) + ":" + Two(Rest);
}

std::string Grouped(std::int64_t Number) {
  // The sign is taken off before grouping and put back at the end; counted as a digit, it would
  // turn -123 into "-,123".
  std::string Digits = std::to_string(Number < 0 ? -Number : Number), Out;
  for (std::size_t I = 0; I < Digits.size(); ++I) {
    // A comma goes in where the digits still to come are a multiple of three: in 1234567 at I = 1
    // (six left) and I = 4 (three left). The test for I > 0 keeps 123456 from starting with one.
    if (I > 0 && (Digits.size() - I) % 3 == 0)
      Out += ',';
    Out += Digits[I];
  }
  return (Number < 0 ? "-" : "") + Out;
}

std::optional<double> Remaining(std::int64_t Done, std::int64_t Total, double Elapsed) {
  // Done is the divisor below, so it must be above 0; with no time elapsed there is no rate to go
  // by.
  if (Done <= 0 || Elapsed <= 0)
    return std::nullopt;
  // 333 of 1,000 records in 1 second leave 1 * 667 / 333, about 2 seconds. A Done beyond Total
  // gives 0, not a negative time.
  return Elapsed * static_cast<double>(std::max<std::int64_t>(0, Total - Done)) / static_cast<double>(Done);
}

// The text grows from left to right, and a stage that has no more to tell returns early. The order
// of the tests matters: BuildingIdf is asked about before the record count, which would otherwise
// report the indexes as still being written.
std::string ProgressLine(const TDatabaseProgress& Database, std::size_t NameWidth) {
  using TStage = TDatabaseProgress::TStage;
  std::string Line = Padded(Database.Name, NameWidth) + "  ";
  if (Database.Stage == TStage::Waiting)
    return Line + "waiting";
  if (Database.Total) {
    const std::int64_t Total = *Database.Total;
    // An empty database counts as 100%, which also avoids dividing by zero. The division rounds
    // down, so 999 of 1,000 is still 99%; the cap holds where Done passes Total.
    const std::int64_t Percent = Total > 0 ? std::min<std::int64_t>(100, Database.Done * 100 / Total) : 100;
    Line +=
        Grouped(Database.Done) + " of " + Counted(Total, "record", "records") + "  " + std::to_string(Percent) + "%";
  } else {
    Line += Counted(Database.Done, "record", "records");
  }
  if (Database.Parts > 1)
    Line += "  " + std::to_string(Database.PartsBuilt) + " of " + std::to_string(Database.Parts) + " parts";
  Line += "  " + Duration(Database.Elapsed);
  if (Database.Stage == TStage::BuildingIdf)
    return Line + ", building the IDF";
  // Every record read: indexer sorts what it has collected and writes its files, of which it tells nothing.
  if (Database.Total && *Database.Total > 0 && Database.Done >= *Database.Total)
    return Line + (Database.Parts > 1 ? ", writing the indexes" : ", writing the index");
  // Until a first record is done Remaining gives nothing, and the line ends with the elapsed time.
  if (Database.Total)
    if (const auto Left = Remaining(Database.Done, *Database.Total, Database.Elapsed))
      Line += ", about " + Duration(*Left) + " left";
  return Line;
}

std::string BuiltLine(const TDatabaseProgress& Database, std::size_t NameWidth) {
  return Padded(Database.Name, NameWidth) + "  built: " + Counted(Database.Done, "record", "records") +
         (Database.Parts > 1 ? " in " + std::to_string(Database.Parts) + " parts" : std::string()) + ", " +
         Duration(Database.Elapsed);
}

std::vector<std::string> StatusLines(const std::vector<TDatabaseProgress>& Databases, std::size_t NameWidth,
                                     int Columns, int Rows) {
  // Both sizes are raised to 1 before the cast, since a terminal size of 0 or less would otherwise
  // become a huge unsigned number.
  const std::size_t Width = static_cast<std::size_t>(std::max(Columns - 1, 1));
  const std::size_t Room = static_cast<std::size_t>(std::max(Rows - 1, 1));
  std::vector<std::string> Lines;
  for (std::size_t I = 0; I < Databases.size(); ++I) {
    // The last free line becomes the count when two or more databases are left. With Rows = 4
    // there is room for 3 lines: of five databases two are shown, then "and 3 more databases";
    // exactly three get a line each. The count is thus at least 2, and the plural holds.
    if (Lines.size() + 1 == Room && Databases.size() - I > 1) {
      Lines.push_back("and " + std::to_string(Databases.size() - I) + " more databases");
      break;
    }
    Lines.push_back(ProgressLine(Databases[I], NameWidth));
  }
  for (std::string& Line : Lines)
    if (Line.size() > Width)
      Line.resize(Width);
  return Lines;
}

std::string Redraw(std::size_t Previous, const std::vector<std::string>& Above, const std::vector<std::string>& Lines) {
  // Back to the first line drawn last time, and everything from there on cleared.
  std::string Out = "\r";
  // Terminals take a count of 0 in this sequence as 1, so on a first drawing it is left out, or
  // the cursor would climb onto a line that is not ours.
  if (Previous > 0)
    Out += "\x1b[" + std::to_string(Previous) + "A";
  // Clearing to the end of the screen removes what is left of longer or more numerous old lines.
  Out += "\x1b[J";
  // The closing line break leaves the cursor below the last line, where the next call expects it.
  // That call's Previous must count Lines alone, or the lines of Above would be wiped.
  for (const auto* Group : {&Above, &Lines})
    for (const std::string& Line : *Group)
      Out += Line + "\n";
  return Out;
}

std::string Summary(const std::vector<TDatabaseProgress>& Databases, double Elapsed) {
  const auto PartsText = [](int Parts) { return std::to_string(Parts) + (Parts == 1 ? " part" : " parts"); };
  // A first pass measures the columns over all the databases, so that the second can align them.
  std::size_t Built = 0, NameWidth = 0, RecordsWidth = 0, PartsWidth = 0;
  for (const TDatabaseProgress& Database : Databases) {
    Built += Database.Stage == TDatabaseProgress::TStage::Built ? 1 : 0;
    NameWidth = std::max(NameWidth, Database.Name.size());
    RecordsWidth = std::max(RecordsWidth, Grouped(Database.Done).size());
    PartsWidth = std::max(PartsWidth, PartsText(Database.Parts).size());
  }
  // The noun follows the number of all databases, not of those built: "built 1 of 3 databases", or
  // "built 3 databases" when none is missing.
  std::string Out = "built " + (Built == Databases.size() ? std::string() : std::to_string(Built) + " of ") +
                    Counted(static_cast<std::int64_t>(Databases.size()), "database", "databases") + " in " +
                    Duration(Elapsed) + "\n";
  for (const TDatabaseProgress& Database : Databases) {
    Out += "  " + Padded(Database.Name, NameWidth) + "  ";
    if (Database.Stage != TDatabaseProgress::TStage::Built) {
      // Any stage other than Built and Stopped is reported as failed.
      Out += Database.Stage == TDatabaseProgress::TStage::Stopped ? "stopped\n" : "failed\n";
      continue;
    }
    const std::string Records = Grouped(Database.Done);
    // Record counts are aligned on the right. RecordsWidth was measured over the same list, so the
    // subtraction cannot go below zero. The blank after "record" makes up for the missing "s".
    Out += std::string(RecordsWidth - Records.size(), ' ') + Records + (Database.Done == 1 ? " record " : " records") +
           "  " + Padded(PartsText(Database.Parts), PartsWidth) + "  " + Duration(Database.Elapsed) + "\n";
  }
  return Out;
}

} // namespace tolvane::search
