// ErrorReportTest.cpp - the report of a failed run, and the hand-over of the buffer before it.
#include "Tolvane/ErrorReport.h"
#include "RecordingSink.h"
#include "StrictUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <regex>
#include <stdexcept>
#include <vector>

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

// The kind, the module, the address in eight hexadecimal digits, the message with its one dot; a report
// within its limit is whole.
TEST(ErrorReportTest, Form) {
  const std::string Path = "/" + std::string(900, 'p');
  const std::pair<std::string, std::string> Cases[] = {
      {Report(TTestError("I/O error 232"), "Tolvane", 0x1A2B),
       "Exception ETestError in module Tolvane at 00001A2B.\r\nI/O error 232.\r\n"},
      {Report(TTestError("ends in a dot.")),
       "Exception ETestError in module Tolvane at 00000000.\r\nends in a dot.\r\n"},
      {Report(TTestError("")), "Exception ETestError in module Tolvane at 00000000.\r\n\r\n"},
      {Report(Exception("of no kind of its own", nullptr)),
       "Exception Exception in module Tolvane at 00000000.\r\nof no kind of its own.\r\n"},
      // A system without a text for the error: the message ends in a blank, and still gets its dot.
      {Report(EFOpenError("/db.dat", "", nullptr)),
       "Exception EFOpenError in module Tolvane at 00000000.\r\nCannot open file \"/db.dat\". .\r\n"},
      {Report(EInOutError(112, nullptr), "Tolvane.exe", 0xABCDEF12),
       "Exception EInOutError in module Tolvane.exe at ABCDEF12.\r\nI/O error 112.\r\n"},
      {Report(EFOpenError(Path, "Permission denied", nullptr)),
       "Exception EFOpenError in module Tolvane at 00000000.\r\nCannot open file \"" + Path +
           "\". Permission denied.\r\n"},
  };
  for (const auto& [Text, Expected] : Cases)
    EXPECT_EQ(Text, Expected);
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

// A report too long for its limit takes all of it, whether the room left for a shortened part is odd or even
// (the module's name shifts it by one byte), and wherever the message's long part lies; a message whose long
// part is too short to take the cut is shortened as a whole. ASCII texts, so that no cut moves to a character's
// boundary.
TEST(ErrorReportTest, ReportsTooLongTakeAllTheirRoom) {
  const std::string Path = "/" + std::string(1500, 'p') + "/db.dat", Text = std::string(1500, 't');
  for (const std::string_view Module : {"Tolvane", "Tolvanex"}) {
    struct TCase {
      std::string Text, Start, End;
    };
    const TCase Cases[] = {
        {Report(EFOpenError(Path, "Permission denied", nullptr), Module), "Cannot open file \"/ppp",
         "ppp/db.dat\". Permission denied.\r\n"},
        {Report(EFOpenError(Path, Text, nullptr), Module), "Cannot open file \"/ppp", "tttt.\r\n"},
        {Report(EFOpenError("/db.dat", Text, nullptr), Module), "Cannot open file \"/db.dat\". ttt", "tttt.\r\n"},
        {Report(TTestError(Text + "."), Module), "ttt", "tttt.\r\n"},
        {Report(TTestError(Text + "ab"), Module), "ttt", "ab.\r\n"},
    };
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << Module << ": " << C.Start);
      EXPECT_EQ(C.Text.size(), MaxReportSize);
      const std::string Message = C.Text.substr(C.Text.find("\r\n") + 2);
      EXPECT_TRUE(Message.starts_with(C.Start) && Message.ends_with(C.End)) << Message;
      EXPECT_NE(Message.find("..."), std::string::npos);
    }
  }
}

// A name that is no UTF-8 cannot be cut between characters: of a run of continuation bytes, none stays.
TEST(ErrorReportTest, ANameOfContinuationBytesIsCutWhole) {
  const std::string Odd(300, '\x80');
  EXPECT_EQ(Report(TTestError("I/O error 5", Odd), Odd),
            "Exception ... in module ... at 00000000.\r\nI/O error 5.\r\n");
}

// A C++ exception of another kind than the program's own is reported with its type's name, as C++ writes it,
// and its text; std::bad_alloc as running out of memory.
namespace other {
struct TOwnError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
} // namespace other

template <typename TError> std::string ForeignReport(TError Error) {
  test::TRecordingSink Sink;
  TBufferedOutput Out(Sink);
  try {
    throw Error;
  } catch (...) {
    return std::string(ForeignErrorReport(Out, nullptr).View());
  }
}

TEST(ErrorReportTest, ForeignErrorsByTheirTypesNames) {
  const std::pair<std::string, std::string> Cases[] = {
      {ForeignReport(std::length_error("Records of 12 bytes are no share records of 335 bytes")),
       "std::length_error .*\r\nRecords of 12 bytes are no share records of 335 bytes\\.\r\n"},
      {ForeignReport(other::TOwnError("its own text")),
       "tolvane::\\(anonymous namespace\\)::other::TOwnError .*\r\nits own text\\.\r\n"},
      {ForeignReport(42), "int .*\r\n\r\n"},
      {ForeignReport(std::bad_alloc()), "EOutOfMemory .*\r\nOut of memory\\.\r\n"},
  };
  for (const auto& [Text, Pattern] : Cases)
    EXPECT_TRUE(std::regex_match(Text, std::regex("Exception " + Pattern))) << Text;
}

// What the buffer holds is handed over before the report: the report is of the first error, or of that
// hand-over's when it fails; its address is the program's.
TEST(ErrorReportTest, HandsOverTheBufferFirst) {
  const std::pair<int, std::string> Cases[] = {{0, "Read beyond end of file"}, {232, "I/O error 232"}};
  for (const auto& [Failure, Message] : Cases) {
    test::TRecordingSink Sink;
    if (Failure != 0)
      Sink.Failures[0] = Failure;
    TBufferedOutput Out(Sink);
    Out.WriteLine("documents so far");
    const std::string Text(FailureReport(EInOutError(100, nullptr), Out).View());
    EXPECT_EQ(Sink.Sizes, std::vector<std::size_t>{18});
    EXPECT_TRUE(std::regex_match(
        Text, std::regex("Exception EInOutError in module [^\r\n]+ at [0-9A-F]{8}\\.\r\n" + Message + "\\.\r\n")))
        << Text;
  }
}

TEST(ErrorReportTest, RunReportingErrorsFlushesOnSuccess) {
  test::TRecordingSink Sink;
  TBufferedOutput Out(Sink);
  EXPECT_EQ(RunReportingErrors(Out, [&] { Out.WriteLine("all"); }), 0);
  EXPECT_EQ(Sink.Bytes, "all\r\n");
}

} // namespace
} // namespace tolvane
