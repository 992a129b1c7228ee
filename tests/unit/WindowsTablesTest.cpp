// WindowsTablesTest.cpp - this system's table of every code page against what Windows' own table gives every
// byte and every lead-byte pair (tests/tables/WindowsTables.txt, made under Wine from the Windows build's
// tables by tools/make-windows-characters): an expectation that does not come from the code under test.
#include "../tables/CodePageListing.h"
#include "DataFile.h"
#include "codepages/CodePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace tolvane {
namespace {

// What the file says of one code page: each single byte's line ("XX UUUU"), and each lead byte's digest.
struct TExpected {
  std::map<std::string, std::string> Singles; // "XX" -> "UUUU" or "-"
  std::map<std::string, std::string> Leads;   // "XX" -> digest
};

std::map<int, TExpected> ReadExpected() {
  std::map<int, TExpected> Expected;
  ReadDataFile(TOLVANE_WINDOWS_TABLES, [&Expected](std::istringstream& Fields) {
    int CodePage = 0;
    std::string Bytes, Value, Rest;
    if (!(Fields >> CodePage >> Bytes >> Value) || Fields >> Rest || (Bytes.size() != 2 && Bytes.size() != 3))
      return false;
    auto& Where = Bytes.size() == 3 ? Expected[CodePage].Leads : Expected[CodePage].Singles;
    Where[Bytes.substr(0, 2)] = Value;
    return true;
  });
  return Expected;
}

// The 64-bit FNV-1a digest of Text, in upper-case hexadecimal.
std::string Digest(std::string_view Text) {
  std::uint64_t Value = 0xCBF29CE484222325u;
  for (const char C : Text)
    Value = (Value ^ static_cast<unsigned char>(C)) * 0x100000001B3u;
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llX", static_cast<unsigned long long>(Value));
  return Hex;
}

// What this system's table gives, in the form of the file: single bytes' characters, and each lead byte's
// digest of the listing of its pairs.
TExpected ThisSystem(int CodePage) {
  TExpected Found;
  std::map<std::string, std::string> Pairs; // lead byte -> the listing's lines of its pairs
  std::istringstream Listing(tables::ListCodePage(CodePage));
  std::string Line;
  while (std::getline(Listing, Line)) {
    const std::string Bytes = Line.substr(0, Line.find(' '));
    if (Bytes.size() == 2)
      Found.Singles[Bytes] = Line.substr(3);
    else
      Pairs[Bytes.substr(0, 2)] += Line + "\n";
  }
  for (const auto& [Lead, Lines] : Pairs)
    Found.Leads[Lead] = Digest(Lines);
  return Found;
}

TEST(WindowsTablesTest, EveryByteAndPairAsWindowsGivesIt) {
  std::map<int, TExpected> Expected = ReadExpected();
  for (const codepages::TCodePage& Row : codepages::All) {
    if (!codepages::IsAnsi(Row.Number))
      continue;
    SCOPED_TRACE(Row.Number);
    const auto Windows = Expected.find(Row.Number);
    ASSERT_NE(Windows, Expected.end()) << "no lines of code page " << Row.Number << " in " << TOLVANE_WINDOWS_TABLES;
    const TExpected Found = ThisSystem(Row.Number);
    EXPECT_EQ(Found.Singles.size() + Found.Leads.size(), 256u);
    // Each difference by itself, so that a failure names the bytes.
    for (const auto& [Bytes, Character] : Windows->second.Singles)
      EXPECT_EQ(Found.Singles.contains(Bytes) ? Found.Singles.at(Bytes) : "not a single byte here", Character)
          << "byte " << Bytes;
    for (const auto& [Lead, Digest] : Windows->second.Leads)
      EXPECT_EQ(Found.Leads.contains(Lead) ? Found.Leads.at(Lead) : "not a lead byte here", Digest)
          << "the pairs of lead byte " << Lead;
    EXPECT_EQ(Found.Singles.size(), Windows->second.Singles.size());
    EXPECT_EQ(Found.Leads.size(), Windows->second.Leads.size());
    Expected.erase(Windows);
  }
  for (const auto& [CodePage, Lines] : Expected)
    ADD_FAILURE() << TOLVANE_WINDOWS_TABLES << " holds code page " << CodePage << ", which the table does not";
}

} // namespace
} // namespace tolvane
