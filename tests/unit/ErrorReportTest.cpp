// ErrorReportTest.cpp - the report of a failed run, and the hand-over of the buffer before it.
#include "Tolvane/ErrorReport.h"
#include "RecordingSink.h"
#include "StrictUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvane {
namespace {

// An error of any message, for the form of the report.
class TTestError : public Exception {
public:
  TTestError(std::string Message, std::string Kind = "ETestError")
      : Exception(std::move(Message), nullptr), FKind(std::move(Kind)) {}
  const char* ClassName() const override { return FKind.c_str(); }

private:
  std::string FKind;
};

std::string Report(const Exception& Error, std::string_view Module = "Tolvane", std::uintptr_t Offset = 0) {
  return std::string(ErrorReportText(Error, Module, Offset).View());
}

TEST(ErrorReportTest, Form) {
  struct TCase {
    std::string Message, SecondLine;
  };
  const TCase Cases[] = {
      {"I/O error 232", "I/O error 232."},
      {"ends in a dot.", "ends in a dot."},
      {"", ""},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Report(TTestError(C.Message), "Tolvane", 0x1A2B),
              "Exception ETestError in module Tolvane at 00001A2B.\r\n" + C.SecondLine + "\r\n");
  // A system without a text for the error: the message ends in a blank, and still gets its dot.
  EXPECT_EQ(Report(EFOpenError("/db.dat", "", nullptr)),
            "Exception EFOpenError in module Tolvane at 00000000.\r\nCannot open file \"/db.dat\". .\r\n");
}

TEST(ErrorReportTest, KindAndAddress) {
  EXPECT_EQ(Report(EInOutError(112, nullptr), "Tolvane.exe", 0xABCDEF12),
            "Exception EInOutError in module Tolvane.exe at ABCDEF12.\r\nI/O error 112.\r\n");
}

// A report too long for its limit loses the middle of its long parts, never inside a character; its form stays:
// the first line whole, the message ending in its dot and CR LF.
TEST(ErrorReportTest, LongReportsKeepTheirForm) {
  // Two-, three- and four-byte characters all along, so that some cut falls inside each kind of them.
  std::string Wide;
  while (Wide.size() < 1200)
    Wide += "\xD0\xA4\xE6\x96\x87\xF0\x9F\x98\x80-";
  for (std::size_t Shift = 0; Shift < 10; ++Shift) {
    const std::string Path = "/" + std::string(Shift, 's') + Wide + "/db.dat";
    struct TCase {
      std::string Text, Start, End;
      bool Full = true; // the message alone is too long: the report takes all its room
    };
    const TCase Cases[] = {
        // The path is cut; the system text after it stays whole.
        {Report(EFOpenError(Path, "Permission denied", nullptr)),
         "Exception EFOpenError in module Tolvane at 00000000.\r\nCannot open file \"/",
         "/db.dat\". Permission denied.\r\n"},
        // A message that is all long part: its start and its end, and the dot it gets.
        {Report(TTestError(Path)), "Exception ETestError in module Tolvane at 00000000.\r\n/", "/db.dat.\r\n"},
        // A long kind and a long module name are cut too, and the message keeps room of its own.
        {Report(TTestError("I/O error 5", "E" + Wide), Wide + "Tolvane"), "Exception E",
         " at 00000000.\r\nI/O error 5.\r\n", false},
        {Report(TTestError(Path, "E" + Wide), Wide), "Exception E", "/db.dat.\r\n"},
    };
    for (const auto& C : Cases) {
      EXPECT_LE(C.Text.size(), MaxReportSize);
      if (C.Full) {
        EXPECT_GE(C.Text.size(), MaxReportSize - 8) << "no more cut than it takes";
      }
      EXPECT_TRUE(C.Text.starts_with(C.Start) && C.Text.ends_with(C.End)) << C.Text;
      EXPECT_NE(C.Text.find("..."), std::string::npos);
      EXPECT_TRUE(test::IsStrictUtf8(C.Text)) << C.Text;
      EXPECT_EQ(std::count(C.Text.begin(), C.Text.end(), '\n'), 2) << C.Text;
      EXPECT_NE(C.Text.find(" in module "), std::string::npos);
    }
  }
}

TEST(ErrorReportTest, ShortReportsAreWhole) {
  const std::string Path = "/" + std::string(900, 'p');
  const std::string Text = Report(EFOpenError(Path, "Permission denied", nullptr));
  EXPECT_EQ(Text, "Exception EFOpenError in module Tolvane at 00000000.\r\nCannot open file \"" + Path +
                      "\". Permission denied.\r\n");
}

TEST(ErrorReportTest, ReportsTheFirstErrorAfterHandingOverTheBuffer) {
  test::TRecordingSink Sink;
  TFeedOutput Out(Sink);
  Out.WriteLine("documents so far");
  const std::string Text(FailureReport(EInOutError(100, nullptr), Out).View());
  EXPECT_EQ(Sink.Bytes, "documents so far\r\n");
  const std::string Head = "Exception EInOutError in module ";
  const std::string Tail = ".\r\nRead beyond end of file.\r\n";
  ASSERT_TRUE(Text.starts_with(Head) && Text.ends_with(Tail)) << Text;
  const std::string Address = Text.substr(Text.size() - Tail.size() - 8, 8);
  EXPECT_EQ(Address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << Text;
  EXPECT_EQ(Text.substr(Text.size() - Tail.size() - 12, 4), " at ") << Text;
}

TEST(ErrorReportTest, FailedHandOverReplacesTheFirstError) {
  test::TRecordingSink Sink;
  Sink.Failures[0] = 232;
  TFeedOutput Out(Sink);
  Out.WriteLine("documents so far");
  const std::string Text(FailureReport(EInOutError(100, nullptr), Out).View());
  EXPECT_NE(Text.find("\r\nI/O error 232.\r\n"), std::string::npos) << Text;
}

TEST(ErrorReportTest, RunReportingErrorsFlushesOnSuccess) {
  test::TRecordingSink Sink;
  TFeedOutput Out(Sink);
  EXPECT_EQ(RunReportingErrors(Out, [&] { Out.WriteLine("all"); }), 0);
  EXPECT_EQ(Sink.Bytes, "all\r\n");
}

} // namespace
} // namespace tolvane
