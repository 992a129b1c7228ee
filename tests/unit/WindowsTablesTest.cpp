// WindowsTablesTest.cpp - this system's table of every code page against what Windows' own table gives every
// byte and every lead-byte pair (tests/tables/WindowsTables.txt, made under Wine from the Windows build's
// tables by tools/make-windows-characters): an expectation that does not come from the code under test.
#include "WindowsTables.h"
#include "codepages/CodePages.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvane {
namespace {

using test::TTableDigest;

TEST(WindowsTablesTest, EveryByteAndPairAsWindowsGivesIt) {
  std::map<int, TTableDigest> Expected = test::ReadWindowsTables();
  for (const codepages::TCodePage& Row : codepages::All) {
    if (!codepages::IsAnsi(Row.Number))
      continue;
    SCOPED_TRACE(Row.Number);
    const auto Windows = Expected.find(Row.Number);
    ASSERT_NE(Windows, Expected.end()) << "no lines of code page " << Row.Number << " in " << TOLVANE_WINDOWS_TABLES;
    const TTableDigest Found = test::DigestOfThisSystem(Row.Number);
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
