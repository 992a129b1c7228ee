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

// An error of any message and kind, for the form of the report; its long part the whole message, or the one
// given.
class TTestError : public Exception {
public:
  TTestError(std::string Message, std::string Kind = "ETestError")
      : Exception(std::move(Message), nullptr), FKind(std::move(Kind)) {}
  TTestError(std::string Message, std::size_t LongStart, std::size_t LongLength) : TTestError(std::move(Message)) {
    SetLongPart(LongStart, LongLength);
  }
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

// The shortening of a report as ErrorReport.h states it, written from those words over whole strings, for
// the tests to compare the program's report with: a report that fits is whole; one that does not has its
// names cut to MaxNameSize, then its message to the room left, in its long part where that part can take the
// whole cut, else as a whole; a cut keeps the start and the end around "...", the end the odd byte, and no
// piece of a character.
namespace model {

const std::string Mark = "...";

// The characters of a text as UTF-8 reads it: each starts at a byte that continues none, or at the text's
// start, and takes the bytes that continue it.
std::vector<std::string> Characters(std::string_view Text) {
  std::vector<std::string> Result;
  for (const char Byte : Text) {
    if (Result.empty() || (static_cast<unsigned char>(Byte) & 0xC0) != 0x80)
      Result.emplace_back();
    Result.back() += Byte;
  }
  return Result;
}

// Text in at most Size bytes: whole, or as many whole characters as fit in the first half of Size less the
// mark, rounded down, then the mark, then as many whole characters of its end as fit in the rest.
std::string CutTo(std::string_view Text, std::size_t Size) {
  if (Text.size() <= Size)
    return std::string(Text);
  const std::vector<std::string> All = Characters(Text);
  std::size_t StartRoom = (Size - Mark.size()) / 2, EndRoom = Size - Mark.size() - StartRoom;
  std::string Start, End;
  for (auto C = All.begin(); C != All.end() && C->size() <= StartRoom; StartRoom -= C->size(), ++C)
    Start += *C;
  for (auto C = All.rbegin(); C != All.rend() && C->size() <= EndRoom; EndRoom -= C->size(), ++C)
    End.insert(0, *C);
  return Start + Mark + End;
}

std::string Report(std::string_view Kind, std::string_view Module, std::string_view Message, std::size_t LongStart = 0,
                   std::size_t LongLength = std::string::npos) {
  const std::string Dot = !Message.empty() && Message.back() != '.' ? "." : "";
  const auto Text = [&Dot](std::string_view K, std::string_view M, std::string_view Line) {
    return "Exception " + std::string(K) + " in module " + std::string(M) + " at 00000000.\r\n" + std::string(Line) +
           Dot + "\r\n";
  };
  if (Text(Kind, Module, Message).size() <= MaxReportSize)
    return Text(Kind, Module, Message);
  const std::string K = CutTo(Kind, MaxNameSize), M = CutTo(Module, MaxNameSize);
  const std::size_t Room = MaxReportSize - Text(K, M, "").size();
  if (Message.size() <= Room)
    return Text(K, M, Message);
  const std::size_t Over = Message.size() - Room;
  LongStart = std::min(LongStart, Message.size());
  LongLength = std::min(LongLength, Message.size() - LongStart);
  if (LongLength < Over + Mark.size())
    return Text(K, M, CutTo(Message, Room));
  return Text(K, M,
              std::string(Message.substr(0, LongStart)) +
                  CutTo(Message.substr(LongStart, LongLength), LongLength - Over) +
                  std::string(Message.substr(LongStart + LongLength)));
}

} // namespace model

// The message line of a report, each byte as the rule gives it, at the edges of its room. With the kind
// ETestError and the module Tolvane, the first line takes 53 bytes, and the message has 967 (1023, less its
// dot and CR LF), or 968 when it ends in a dot of its own; Tolvanex leaves one byte fewer. Texts of two
// letters show which bytes a cut keeps of each side.
TEST(ErrorReportTest, ShorteningAtEveryEdge) {
  const auto S = [](std::size_t Count, char Letter) { return std::string(Count, Letter); };
  const std::string Fe = "\xD0\xA4", Wen = "\xE6\x96\x87", Smile = "\xF0\x9F\x98\x80";
  const std::string Marked = "P" + S(98, 'p') + "Q"; // a long part of 100 bytes
  struct TCase {
    const char* What;
    std::string Module, Message;
    std::string Line; // the message line the report holds, without its CR LF
    std::size_t LongStart = 0, LongLength = std::string::npos;
  };
  const TCase Cases[] = {
      {"room - 1", "Tolvane", S(966, 'a'), S(966, 'a') + "."},
      {"room", "Tolvane", S(967, 'a'), S(967, 'a') + "."},
      {"room + 1, an even room: 482 bytes kept each side", "Tolvane", S(483, 'a') + S(485, 'b'),
       S(482, 'a') + "..." + S(482, 'b') + "."},
      {"room + 1, an odd room: the end keeps the odd byte", "Tolvanex", S(483, 'a') + S(484, 'b'),
       S(481, 'a') + "..." + S(482, 'b') + "."},
      {"a message ending in its dot, at its room", "Tolvane", S(484, 'a') + S(483, 'b') + ".",
       S(484, 'a') + S(483, 'b') + "."},
      {"a message ending in its dot, room + 1: the dot kept, none added", "Tolvane", S(484, 'a') + S(484, 'b') + ".",
       S(482, 'a') + "..." + S(482, 'b') + "."},
      // The start's cut at byte 482 falls in a two-byte letter, the end's in a three-byte one: both go whole.
      {"cuts inside two- and three-byte characters", "Tolvane", S(481, 'a') + Fe + "xx" + Wen + S(480, 'b'),
       S(481, 'a') + "..." + S(480, 'b') + "."},
      {"a cut inside a four-byte character", "Tolvane", S(479, 'a') + Smile + S(485, 'b'),
       S(479, 'a') + "..." + S(482, 'b') + "."},
      {"cuts just after and just before a character, which stays", "Tolvane",
       S(480, 'a') + Fe + "zzzz" + Fe + S(480, 'b'), S(480, 'a') + Fe + "..." + Fe + S(480, 'b') + "."},
      // The long part takes the cut when the rest of the message leaves it room for the mark: 963 bytes of rest
      // leave four, 964 three, 965 too few, and then the whole message is cut.
      {"a long part left with the mark and its last byte", "Tolvane", S(463, 'x') + Marked + S(500, 'y'),
       S(463, 'x') + "...Q" + S(500, 'y') + ".", 463, 100},
      {"a long part left with the mark alone", "Tolvane", S(464, 'x') + Marked + S(500, 'y'),
       S(464, 'x') + "..." + S(500, 'y') + ".", 464, 100},
      {"a long part too short for the cut: the whole message cut", "Tolvane", S(465, 'x') + Marked + S(500, 'y'),
       S(465, 'x') + "P" + S(16, 'p') + "..." + S(482, 'y') + ".", 465, 100},
      {"a long part that runs past the message's end: up to the end", "Tolvane", S(100, 'x') + S(900, 'y'),
       S(100, 'x') + S(432, 'y') + "..." + S(432, 'y') + ".", 100, 5000},
      {"a long part that starts past the message's end: none, the whole message cut", "Tolvane", S(1000, 'x'),
       S(482, 'x') + "..." + S(482, 'x') + ".", 5000, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Text = Report(TTestError(C.Message, C.LongStart, C.LongLength), C.Module);
    const std::string Head = "Exception ETestError in module " + C.Module + " at 00000000.\r\n";
    EXPECT_EQ(Text, Head + C.Line + "\r\n");
    EXPECT_EQ(Text, model::Report("ETestError", C.Module, C.Message, C.LongStart, C.LongLength));
  }
}

// The names, whole in a report that fits and cut in one that does not, and the longest path.
TEST(ErrorReportTest, NamesAndPathsAtTheirEdges) {
  const auto S = [](std::size_t Count, char Letter) { return std::string(Count, Letter); };
  const std::string Halves = S(150, 'a') + S(150, 'b'), Cut = S(126, 'a') + "..." + S(127, 'b');
  const std::string Path = "/" + S(2047, 'a') + S(2047, 'b'); // PATH_MAX less its zero byte
  const std::string Odd(600, '\x80');                         // continuation bytes only, no UTF-8
  struct TCase {
    std::string Kind, Module, Message, Expected;
  };
  const TCase Cases[] = {
      // A report that fits is whole, however long its names: here of 950 bytes, and of 1023.
      {S(400, 'k'), S(500, 'm'), "I/O error 5",
       "Exception " + S(400, 'k') + " in module " + S(500, 'm') + " at 00000000.\r\nI/O error 5.\r\n"},
      {Halves, "Tolvane", S(677, 'm'),
       "Exception " + Halves + " in module Tolvane at 00000000.\r\n" + S(677, 'm') + ".\r\n"},
      // One byte more, and a name longer than 256 bytes keeps 256: 126 of its start and 127 of its end.
      {Halves, "Tolvane", S(678, 'm'),
       "Exception " + Cut + " in module Tolvane at 00000000.\r\n" + S(678, 'm') + ".\r\n"},
      {"ETestError", S(600, 'a') + S(600, 'b'), "I/O error 5",
       "Exception ETestError in module " + Cut + " at 00000000.\r\nI/O error 5.\r\n"},
      // The message has the room left, here 721 bytes; a name of 256 bytes stays whole.
      {S(256, 'k'), "Tolvane", S(500, 'm') + S(500, 'n'),
       "Exception " + S(256, 'k') + " in module Tolvane at 00000000.\r\n" + S(359, 'm') + "..." + S(359, 'n') +
           ".\r\n"},
      // A name that is no UTF-8 cannot be cut between characters: of a run of continuation bytes, none stays.
      {Odd, Odd, "I/O error 5", "Exception ... in module ... at 00000000.\r\nI/O error 5.\r\n"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(Report(TTestError(C.Message, C.Kind), C.Module), C.Expected);
  // The longest path, in 966 bytes of message room: its 462 first bytes and its 463 last.
  EXPECT_EQ(Report(EFOpenError(Path, "Permission denied", nullptr)),
            "Exception EFOpenError in module Tolvane at 00000000.\r\nCannot open file \"/" + S(461, 'a') + "..." +
                S(463, 'b') + "\". Permission denied.\r\n");
}

// Every message size from below its room to past it, for odd and even rooms, in texts of one-byte letters
// and of characters of every length, with no long part, a long part at the start, inside, at the end, and of
// every size around the cut it must take: the report is the one the rule gives.
TEST(ErrorReportTest, ShorteningAsTheRuleSays) {
  std::string Wide;
  while (Wide.size() < 1100)
    Wide += "\xD0\xA4\xE6\x96\x87\xF0\x9F\x98\x80-";
  const std::string Plain = std::string(550, 'a') + std::string(550, 'b');
  for (const std::string_view Module : {"Tolvane", "Tolvanex"}) {
    for (const std::string_view Letters : {std::string_view(Plain), std::string_view(Wide)}) {
      for (std::size_t Size = 955; Size <= 980; ++Size) {
        for (const bool Dot : {false, true}) {
          std::string Message(Letters.substr(Letters.size() - Size));
          if (Dot)
            Message.back() = '.';
          const std::pair<std::size_t, std::size_t> LongParts[] = {
              {0, std::string::npos}, {0, 20}, {Size - 20, 20}, {400, 8}, {400, 10}, {400, 12}, {400, 14}, {400, 30}};
          for (const auto& [Start, Length] : LongParts) {
            SCOPED_TRACE(testing::Message() << Module << ", " << Size << " bytes, long part " << Start << "+" << Length
                                            << (Letters == Wide ? ", wide" : ""));
            EXPECT_EQ(Report(TTestError(Message, Start, Length), Module),
                      model::Report("ETestError", Module, Message, Start, Length));
          }
        }
      }
    }
  }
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
