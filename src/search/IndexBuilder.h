// IndexBuilder.h - tolvane-search index: the indexes of a Sphinx configuration built at once, one indexer for each,
// as many at a time as asked; each index's records counted before it takes the place of its live files; the IDF
// of a database in parts written from its parts' dictionaries; and searchd told to rotate them in.
//
// Why indexer is not run with --rotate: it would send searchd SIGHUP itself as soon as it has written the new
// files (PATH.new.*), before their documents could be counted, and searchd would serve an index that a source
// gave short (a pipeline whose tail found no file gives no document, and indexer's status is 0). Each index is
// built instead, without --rotate, through an index that inherits all its settings but its path, into files of its
// own, PATH.building.*, which no searchd looks at. Once every built part of a database has its records, these
// files take the place of the live ones (PATH.*), or with --rotate become PATH.new.*, and after all databases are
// done searchd is sent SIGHUP, by the pid of its pid_file, and rotates them in. An index found short is removed,
// and its database's other parts are left as they were, so that parts and IDF stay of one build.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolvane::search {

struct TBuildOptions {
  std::string Config;             // the Sphinx configuration
  std::vector<std::string> Names; // the indexes or databases to build; empty: every plain index
  bool Rotate = false;            // searchd rotates the new indexes in
  std::size_t Jobs = 1;           // indexer and indextool processes at once
  std::string Indexer = "indexer", Indextool = "indextool";
};

// Builds them, showing its progress on standard error, and reports there what failed; returns 0 when every
// index was built and checked (and searchd signalled, with Rotate), 1 otherwise.
int BuildIndexes(const TBuildOptions& Options);

} // namespace tolvane::search
