// PlatformTest.cpp - the platform layer's rules that need no system call: the Windows build's command line,
// the POSIX build's lexical paths.
#include "platform/CommandLine.h"
#include "platform/LexicalPath.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace tolvane::sys {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLineTest, Cases) {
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
      {"Tolvane.exe a\0b"s, {"Tolvane.exe", "a\0b"s}},                        // ... and a zero byte does not
      {"Tolvane.exe \xC0\xFF", {"Tolvane.exe", "\xC0\xFF"}},
      {"", {}},
  };
  for (const auto& [Line, Expected] : Cases)
    EXPECT_EQ(SplitCommandLine(Line), Expected) << Line;
}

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

TEST(ProgramNameTest, Cases) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/usr/bin/Tolvane", "Tolvane"}, {"/opt/t/Tolvanex", "Tolvanex"}, {"Tolvane", "Tolvane"}, {"", "Tolvane"}};
  for (const auto& [Path, Name] : Cases)
    EXPECT_EQ(ProgramName(Path), Name) << Path;
}

} // namespace
} // namespace tolvane::sys
