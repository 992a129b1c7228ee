// ShareFile.h - the records a page shows, read from their database file through the record stream and
// decoded by the feed's own decoder, so that a page shows each text as the feed has it.
#pragma once

#include "fieldtext/FieldPreparer.h"
#include "search/Results.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::search {

class TShareFile {
public:
  // A database file whose texts are in CodePage. Raises EEncodingError when the system cannot decode it.
  TShareFile(std::string Path, int CodePage) : FPath(std::move(Path)), FPreparer(CodePage) {}

  const std::string& Path() const { return FPath; }

  // Each record of Records (numbers from 1), read from the file as it is now: opened for each call, shared
  // with the converter and whoever writes the file, so that a file replaced or grown is read anew. A record
  // past the end is Gone. Raises EFOpenError when the file cannot be opened.
  std::vector<TShare> Read(const std::vector<std::int64_t>& Records) const;

  // Raises EFOpenError when the file cannot be opened, or holds no records that can be read here: it is no
  // regular file.
  void Check() const;

private:
  std::string FPath;
  TFieldPreparer FPreparer;
};

} // namespace tolvane::search
