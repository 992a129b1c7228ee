// SystemTable.cpp - prints what the C library's converter alone gives a code page's bytes, as the POSIX
// TCodePageTable asks it, without the characters of Windows' tables that it adds where the converter has none
// (WindowsCharacters.cpp, which tools/make-windows-characters makes from this and the Windows table).
//
//   tolvane_system_table CODEPAGE     the listing of CodePageListing.h on standard output; status 1 when the
//                                     C library cannot convert the code page, 2 for a wrong command line
#include "CodePageListing.h"
#include "platform/posix/WindowsCharacters.h"

#include <cstdio>
#include <cstdlib>

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: tolvane_system_table CODEPAGE\n");
    return 2;
  }
  tolvane::sys::GAddWindowsCharacters = false;
  const int CodePage = std::atoi(Argv[1]);
  const std::string Text = tolvane::tables::ListCodePage(CodePage);
  if (Text.empty()) {
    std::fprintf(stderr, "tolvane_system_table: no converter for code page %d\n", CodePage);
    return 1;
  }
  return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
