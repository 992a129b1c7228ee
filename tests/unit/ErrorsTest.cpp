// ErrorsTest.cpp - the messages of the error kinds.
#include "errors/Exceptions.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The memory held for the report of running out of it is held once: asked again, it is there already.
TEST(HeldMemoryTest, HeldOnce) {
  EXPECT_TRUE(HoldMemoryForErrors());
  EXPECT_TRUE(HoldMemoryForErrors());
}

// The system's text ends the message without its own trailing dots, blanks and line end: the report adds the
// dot. The path is the part a long report shortens.
TEST(EFOpenErrorTest, MessageHoldsThePathAndTheTrimmedSystemText) {
  const std::pair<std::string, std::string> Cases[] = {
      {"No such file or directory", "No such file or directory"},
      {"The process cannot access the file.\r\n", "The process cannot access the file"},
      {"Ends in dots... \t", "Ends in dots"},
      {"1.5 is kept", "1.5 is kept"},
      {" .\n", ""},
      {"", ""},
  };
  for (const auto& [Text, Expected] : Cases) {
    const EFOpenError Error("/x/db.dat", Text, nullptr);
    EXPECT_EQ(Error.Message(), "Cannot open file \"/x/db.dat\". " + Expected) << Text;
    EXPECT_EQ(Error.Message().substr(Error.LongPartStart(), Error.LongPartLength()), "/x/db.dat");
  }
}

TEST(InOutErrorMessageTest, Cases) {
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
} // namespace tolvane
