// IndexPlan.h - which indexes of a Sphinx configuration tolvane-search index builds, grouped by the databases they
// index, and what each must hold once built: the whole records of its database file, or of its part of it.
//
// A database is the index over it, or the parts NAME_part1 to NAME_partN that tolvane-search sphinx-conf writes
// (indexes whose sources read parts of one file, "tail -c +FIRST | head -c BYTES | ... Tolvane /dev/stdin"),
// which share one IDF file: their words, and the terms of queries that are not words (starts of words), found in
// several parts (search/GlobalIdf.h). Each index is built into files of its own, PATH.building.*, through an
// index that inherits every setting from it but its path (StagedConfig), so that its live files are only replaced
// by an index whose records have been counted.
#pragma once

#include "search/GlobalIdf.h"
#include "search/ServerConfig.h"
#include "search/SphinxConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

struct TPlannedIndex {
  std::string Name;
  std::string Path;             // its files are PATH.sph, PATH.spi, ...
  std::string StagedName;       // the index of the staged configuration that builds it into PATH.building.*
  bool Build = true;            // false for a part left as it is, whose dictionary still joins the others' in the IDF
  std::int64_t FirstRecord = 0; // a part's first record in its database (from 0)
  std::optional<TConverterCommand> Source; // the records it is fed, where its source runs the converter
};

struct TPlannedDatabase {
  std::string Name;
  bool Parted = false;                // in parts, NAME_part1 to NAME_partN
  std::vector<TPlannedIndex> Indexes; // its parts in the order of their records, or its one index
  std::string GlobalIdf;              // the IDF file of its parts, written once they are built; empty for none
  // The terms of queries beside the parts' words that the IDF holds, where the parts find words by their starts
  // (search/GlobalIdf.h).
  std::optional<TTermSettings> QueryTerms;
};

struct TBuildPlan {
  std::vector<TPlannedDatabase> Databases;
  std::string PidFile; // searchd's pid_file; empty where its section names none
};

// The plain indexes of the configuration (templates, real-time and distributed indexes are not built by indexer),
// or those that Names select: an index by its name, a database in parts by the name of its parts (all of them).
// A name that selects nothing, an index that cannot be built, or parts that name different IDF files, go to
// Problems.
TBuildPlan PlanBuild(const TSphinxConfig& Config, const std::vector<std::string>& Names,
                     std::vector<TProblem>& Problems);

// The records an index fed by Source holds once built from a database file of Size bytes: the file's whole
// records (a tail shorter than a record is none), or those of its part, the last part taking the rest.
std::int64_t ExpectedRecords(const TConverterCommand& Source, std::int64_t Size);

// The path of the files an index of path Path is built into: Path.building (Path.building.sph, ...).
std::string StagedPath(std::string_view Path);

// The configuration that indexer is given: Text, the configuration's own, with an index after it for each index
// that the plan builds, named by its StagedName, inheriting from it, its files at its StagedPath.
std::string StagedConfig(std::string_view Text, const TBuildPlan& Plan);

} // namespace tolvane::search
