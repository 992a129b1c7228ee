// ErrorReportTest.cpp - the report of a failed run, and the hand-over of the buffer before it.
#include "Tolvane/ErrorReport.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(ErrorReportTest, Form) {
  struct TCase {
    std::string Message, SecondLine;
  };
  const TCase Cases[] = {
      {"I/O error 232", "I/O error 232."},
      {"Cannot open file \"/db.dat\". ", "Cannot open file \"/db.dat\". ."}, // a system without a text
      {"ends in a dot.", "ends in a dot."},
      {"", ""},
  };
  for (const auto& C : Cases) {
    const EFOpenError Error(C.Message, nullptr);
    EXPECT_EQ(ErrorReportText(Error, "Tolvane", 0x1A2B),
              "Exception EFOpenError in module Tolvane at 00001A2B.\r\n" + C.SecondLine + "\r\n");
  }
}

TEST(ErrorReportTest, KindAndAddress) {
  const EInOutError Error(112, nullptr);
  EXPECT_EQ(ErrorReportText(Error, "Tolvane.exe", 0xABCDEF12),
            "Exception EInOutError in module Tolvane.exe at ABCDEF12.\r\nI/O error 112.\r\n");
}

TEST(ErrorReportTest, CutAt1023Bytes) {
  const EFOpenError Error("Cannot open file \"/" + std::string(2000, 'd') + "\". No such file", nullptr);
  const std::string Text = ErrorReportText(Error, "Tolvane", 0);
  EXPECT_EQ(Text.size(), 1023u);
  EXPECT_EQ(Text.back(), 'd');
}

TEST(ErrorReportTest, ReportsTheFirstErrorAfterHandingOverTheBuffer) {
  test::TRecordingSink Sink;
  TFeedOutput Out(Sink);
  Out.WriteLine("documents so far");
  const std::string Text = FailureReport(EInOutError(100, nullptr), Out);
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
  const std::string Text = FailureReport(EInOutError(100, nullptr), Out);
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
