// WindowsTables.h - what Windows' own table of each code page gives every byte and every lead-byte pair, as
// tests/tables/WindowsTables.txt keeps it (made under Wine from the Windows build's tables by
// tools/make-windows-characters): expectations that do not come from the code under test.
#pragma once

#include "../tables/CodePageListing.h"
#include "DataFile.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace tolvane::test {

// What the file says of one code page, or a listing of CodePageListing.h in the same form: each single byte's
// character ("XX" -> "UUUU", or "-" where the table defines none), and each lead byte's digest of the lines of
// its pairs ("XX" -> digest).
struct TTableDigest {
  std::map<std::string, std::string> Singles;
  std::map<std::string, std::string> Leads;
};

// The 64-bit FNV-1a digest of Text, in upper-case hexadecimal.
inline std::string Digest(std::string_view Text) {
  std::uint64_t Value = 0xCBF29CE484222325u;
  for (const char C : Text)
    Value = (Value ^ static_cast<unsigned char>(C)) * 0x100000001B3u;
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llX", static_cast<unsigned long long>(Value));
  return Hex;
}

// Windows' tables, by code page.
inline std::map<int, TTableDigest> ReadWindowsTables() {
  std::map<int, TTableDigest> Tables;
  ReadDataFile(TOLVANE_WINDOWS_TABLES, [&Tables](std::istringstream& Fields) {
    int CodePage = 0;
    std::string Bytes, Value, Rest;
    if (!(Fields >> CodePage >> Bytes >> Value) || Fields >> Rest || (Bytes.size() != 2 && Bytes.size() != 3))
      return false;
    auto& Where = Bytes.size() == 3 ? Tables[CodePage].Leads : Tables[CodePage].Singles;
    Where[Bytes.substr(0, 2)] = Value;
    return true;
  });
  return Tables;
}

// This system's table of a code page in the form of the file; Pairs, when given, gets each pair's line of the
// listing ("XXYY" -> "UUUU" or "-").
inline TTableDigest DigestOfThisSystem(int CodePage, std::map<std::string, std::string>* Pairs = nullptr) {
  TTableDigest Found;
  std::map<std::string, std::string> Lines; // lead byte -> the listing's lines of its pairs
  std::istringstream Listing(tables::ListCodePage(CodePage));
  std::string Line;
  while (std::getline(Listing, Line)) {
    const std::string Bytes = Line.substr(0, Line.find(' '));
    if (Bytes.size() == 2) {
      Found.Singles[Bytes] = Line.substr(3);
      continue;
    }
    Lines[Bytes.substr(0, 2)] += Line + "\n";
    if (Pairs != nullptr)
      (*Pairs)[Bytes] = Line.substr(5);
  }
  for (const auto& [Lead, Text] : Lines)
    Found.Leads[Lead] = Digest(Text);
  return Found;
}

} // namespace tolvane::test
