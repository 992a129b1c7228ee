// ConfWriter.h - a complete Sphinx 2.2 configuration for share databases, as tolvane-search sphinx-conf writes it:
// for each database a source that runs the converter with its locale and an index with the settings of its
// code page's script (those of examples/sphinx.conf's "shares", or of its "shares_cjk" for the scripts indexed
// character by character), every file in one folder, and a searchd section.
//
// A database may be cut into parts of whole records, each indexed on its own and at once: each part's source
// reads its records straight from the one database file,
//     tail -c +FIRST_BYTE DB | head -c BYTES | LC_ALL=LOCALE CONVERTER /dev/stdin
// the last part without "head", taking the rest, so that the database may grow. The parts of a database are its
// indexes NAME_part1 to NAME_partN, which share one IDF file, NAME.idf, so that weights are those of one index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

struct TDatabaseSpec {
  std::string Name, Locale, Path; // Path absolute
  std::int64_t Records = 0;       // its whole records now, from its size
};

struct TConfSpec {
  std::vector<TDatabaseSpec> Databases;
  int Parts = 1;
  std::string DataFolder; // absolute
  std::string Listen = "127.0.0.1:9306";
  std::string Converter; // the converter's path
  std::string Command;   // the command line that wrote it, for its head
};

// The name of part K (from 1) of a database.
std::string PartName(std::string_view Database, int Part);

// A database's name, locale or path that a configuration cannot hold, and why; empty where it can. A name is
// an index's name of Sphinx (letters, digits, underscores, not a digit first) that no index of the configuration
// takes already; a locale a locale's name; a path one line.
std::string RefusedName(std::string_view Name);
std::string RefusedLocale(std::string_view Locale);
std::string RefusedPath(std::string_view Path);

// The configuration's text. The values of Spec are taken as they are: check them first.
std::string WriteSphinxConf(const TConfSpec& Spec);

// Text as one word of the shell, in single quotes where it needs them.
std::string ShellWord(std::string_view Text);

// A value as a line of a Sphinx configuration holds it: "#", which would start a comment, escaped.
std::string ConfValue(std::string_view Text);

// The first record (from 0) and the number of records of part K (from 1) of Parts, of a database of Records
// records; the last part takes the rest.
struct TPartRange {
  std::int64_t First = 0, Count = 0;
};
TPartRange PartRange(std::int64_t Records, int Parts, int Part);

} // namespace tolvane::search
