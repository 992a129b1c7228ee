// DataFile.h - the files of expected values that tests read beside their code: one record a line, blank lines
// and lines starting with '#' left out.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tolvane {

// Hands each record line of the file at Path to Read, as a stream of its fields; a line Read does not take
// (it returns false) fails the test, named by its file and line number, as does a file that cannot be read.
template <typename TRead> void ReadDataFile(const char* Path, TRead Read) {
  std::ifstream File(Path);
  EXPECT_TRUE(File) << Path;
  std::string Line;
  for (int Number = 1; std::getline(File, Line); ++Number) {
    if (Line.empty() || Line[0] == '#')
      continue;
    std::istringstream Fields(Line);
    if (!Read(Fields))
      ADD_FAILURE() << Path << ":" << Number << ": " << Line;
  }
}

} // namespace tolvane
