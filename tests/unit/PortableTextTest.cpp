// PortableTextTest.cpp - command-line splitting, lexical paths, system texts, I/O error messages.
#include "platform/PortableText.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace tolvane::sys {
namespace {

using Args = std::vector<std::string>;

// Element 0 of the result is the program's own name. Quotes are dropped and only switch splitting
// off and on, so the pieces around them join: a"b c"d stays one argument, ab cd.
TEST(SplitCommandLineTest, Cases) {
  // Control bytes are written in octal because an octal escape ends after three digits: "\001a" is
  // byte 1 and then the letter a, where "\x01a" would take the a as a hex digit.
  const std::pair<std::string, Args> Cases[] = {
      {"Tolvane.exe", {"Tolvane.exe"}},
      {"Tolvane.exe db.dat", {"Tolvane.exe", "db.dat"}},
      {"  Tolvane.exe \t db.dat  extra ", {"Tolvane.exe", "db.dat", "extra"}},
      {"Tolvane.exe \"C:\\My Shares\\db.dat\"", {"Tolvane.exe", "C:\\My Shares\\db.dat"}},
      {"Tolvane.exe a\"b c\"d", {"Tolvane.exe", "ab cd"}},    // quotes open and close stretches
      {"Tolvane.exe \"\" db.dat", {"Tolvane.exe", "db.dat"}}, // an empty argument is not counted
      {"Tolvane.exe \"\"\"\" db.dat", {"Tolvane.exe", "db.dat"}},
      {"Tolvane.exe C:\\dir\\\" x\"", {"Tolvane.exe", "C:\\dir\\ x"}}, // no backslash escapes
      {"Tolvane.exe \"unterminated stretch", {"Tolvane.exe", "unterminated stretch"}},
      {"Tolvane.exe\001a\037b\040c\041", {"Tolvane.exe", "a", "b", "c\x21"}}, // 0x01-0x20 split
      {"Tolvane.exe \xC0\xFF", {"Tolvane.exe", "\xC0\xFF"}},
      {"", {}},
  };
  for (const auto& [Line, Expected] : Cases)
    EXPECT_EQ(SplitCommandLine(Line), Expected) << Line;
}

// Paths are resolved as text, so none of these folders has to exist. Each ".." removes the folder
// before it and does nothing at the root: from /home/u, the first two of "../../../db.dat" remove
// u and home, and the third changes nothing.
TEST(LexicalAbsolutePathTest, Cases) {
  const std::tuple<const char*, const char*, const char*> Cases[] = {
      {"db.dat", "/home/u", "/home/u/db.dat"},
      {"./a/./b/../db.dat", "/home/u", "/home/u/a/db.dat"},
      {"../../../db.dat", "/home/u", "/db.dat"},
      {"/x//y/./z/..", "/home/u", "/x/y"},
      {"/..", "/home/u", "/"},
      {"dir/", "/", "/dir"},
  };
  for (const auto& [Path, Directory, Expected] : Cases)
    EXPECT_EQ(LexicalAbsolutePath(Path, Directory), Expected) << Path;
}

// Dots and white space are cut only as one mixed run at the end, so the dot inside "1.5 is kept"
// stays, while " .\n" is all such a run and becomes empty.
TEST(TrimSystemTextTest, Cases) {
  const std::pair<std::string, std::string> Cases[] = {
      {"No such file or directory", "No such file or directory"},
      {"The process cannot access the file.\r\n", "The process cannot access the file"},
      {"Ends in dots... \t", "Ends in dots"},
      {"1.5 is kept", "1.5 is kept"},
      {" .\n", ""},
      {"", ""},
  };
  for (const auto& [Text, Expected] : Cases)
    EXPECT_EQ(TrimSystemText(Text), Expected);
}

TEST(InOutErrorMessageTest, Cases) {
  // 105 lies between the named codes 101 and 106 yet takes the numbered form, so a code needs its
  // own text, not just a place in the range.
  const std::pair<int, const char*> Cases[] = {
      {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {105, "I/O error 105"},           {232, "I/O error 232"},
      {1117, "I/O error 1117"},
  };
  for (const auto& [Code, Message] : Cases)
    EXPECT_EQ(InOutErrorMessage(Code), Message);
}

} // namespace
} // namespace tolvane::sys
