// BufferedOutputTest.cpp - the 128-byte output buffer: blocking on files and consoles, no output, failures,
// flushing; lines written one by one and in place alike.
#include "Tolvane/BufferedOutput.h"
#include "RecordingSink.h"
#include "errors/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace tolvane {
namespace {

using Sizes = std::vector<std::size_t>;
using sys::TOutputKind;
constexpr auto File = TOutputKind::Stream, Console = TOutputKind::Console, None = TOutputKind::Invalid;
using test::TRecordingSink;

// A line of N bytes in all, CR LF included.
std::string Line(std::size_t N) { return std::string(N - 2, 'x') + "\r\n"; }

struct TCase {
  const char* Name;
  TOutputKind Kind;
  std::vector<std::size_t> Lines;      // their lengths, CR LF included
  std::map<std::size_t, int> Failures; // write number (from 0) -> the I/O result it gives
  Sizes Written, Flushed;              // the sizes of the writes before the flush, and after it
  int LineError = 0, FlushError = 0;   // the I/O result the lines raise (the first), and the flush
};

// Each case twice: its lines written one by one by WriteLine, up to one that raises, and written in place all
// at once; either way the same writes of the same bytes, and the same errors. Then the flush, and a line after
// it, which an error reported before does not stop.
TEST(BufferedOutputTest, Cases) {
  const TCase Cases[] = {
      {"nothing", File, {}, {}, {}, {}},
      {"less than a block", File, {127}, {}, {}, {127}},
      {"a block", File, {128}, {}, {128}, {128}},
      {"a block and a byte", File, {129}, {}, {128}, {128, 1}},
      {"lines across blocks", File, {100, 100, 100}, {}, {128, 128}, {128, 128, 44}},
      {"a line of blocks", File, {300}, {}, {128, 128}, {128, 128, 44}},
      {"lines of every size",
       File,
       {100, 50, 10, 300, 2, 128, 129, 127},
       {},
       Sizes(6, 128),
       {128, 128, 128, 128, 128, 128, 78}},
      {"a console, line by line", Console, {10, 6}, {}, {10, 6}, {10, 6}},
      {"a console, a line longer than the buffer",
       Console,
       {10, 300, 2},
       {},
       {10, 128, 128, 44, 2},
       {10, 128, 128, 44, 2}},
      {"a console, lines of every size",
       Console,
       {100, 50, 10, 300, 2, 128, 129, 127},
       {},
       {100, 50, 10, 128, 128, 44, 2, 128, 128, 1, 127},
       {100, 50, 10, 128, 128, 44, 2, 128, 128, 1, 127}},
      {"no output", None, {4, 300}, {}, {}, {}, ioStdOutInvalid},
      {"a failed block drops the rest of its line", File, {100, 300, 20}, {{1, 112}}, {128, 128}, {128, 128}, 112},
      {"a failed line on a console", Console, {10, 20}, {{0, 232}}, {10}, {10}, 232},
      {"a failed flush", File, {6}, {{0, 232}}, {}, {6}, 0, 232},
  };
  for (const TCase& C : Cases) {
    std::string All;
    for (const std::size_t N : C.Lines)
      All += Line(N);
    for (const bool InPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << C.Name << (InPlace ? ", in place" : ", one by one"));
      TRecordingSink Sink(C.Kind);
      Sink.Failures = C.Failures;
      TBufferedOutput Out(Sink);
      int LineError = 0, FlushError = 0;
      try {
        if (InPlace && !C.Lines.empty()) {
          std::memcpy(Out.ReserveLines(), All.data(), All.size());
          Out.CommitLines(All.size());
        }
        for (std::size_t I = 0; !InPlace && I < C.Lines.size(); ++I)
          Out.WriteLine(Line(C.Lines[I]).substr(0, C.Lines[I] - 2));
      } catch (const EInOutError& E) {
        LineError = E.Code();
      }
      EXPECT_EQ(Sink.Sizes, C.Written);
      try {
        Out.Flush();
      } catch (const EInOutError& E) {
        FlushError = E.Code();
      }
      EXPECT_EQ(Sink.Sizes, C.Flushed);
      EXPECT_EQ((std::pair{LineError, FlushError}), (std::pair{C.LineError, C.FlushError}));
      EXPECT_EQ(Sink.Opened, C.Lines.empty() ? 0 : 1); // at the first line, once
      if (C.LineError == 0 && C.FlushError == 0) {
        EXPECT_EQ(Sink.Bytes, All);
      }
      // What failed is gone, and the output goes on: a flush finds nothing to hand over again, and a line after
      // it arrives (where there is an output).
      EXPECT_NO_THROW(Out.Flush());
      if (C.Kind == None) {
        EXPECT_THROW(Out.WriteLine("next"), EInOutError);
      } else {
        Out.WriteLine("next");
        Out.Flush();
        EXPECT_TRUE(Sink.Bytes.ends_with("next\r\n"));
      }
    }
  }
}

// A console takes what one WriteLine writes as one line, line feeds inside it included.
TEST(BufferedOutputTest, ConsoleTakesAWriteLineAsOneLine) {
  const std::pair<std::string, Sizes> Cases[] = {
      {"<a>\r\n<b>\r\n</a>", {16}},
      {std::string(200, 'x') + "\r\n" + std::string(100, 'y'), {128, 128, 48}},
  };
  for (const auto& [Text, Written] : Cases) {
    TRecordingSink Sink(Console);
    TBufferedOutput Out(Sink);
    Out.WriteLine(Text);
    EXPECT_EQ(Sink.Sizes, Written);
    EXPECT_EQ(Sink.Bytes, Text + "\r\n");
  }
}

// A part longer than the room kept after the buffer (MaxLines) goes in pieces: the same blocks, and on a console
// the same one line.
TEST(BufferedOutputTest, PartsLongerThanTheRoomAfterTheBuffer) {
  const std::string Part(2 * TBufferedOutput::MaxLines + 100, 'x'); // and CR LF: 156 blocks and 34 bytes
  Sizes Blocks(Part.size() / 128, 128);
  for (const TOutputKind Kind : {File, Console}) {
    TRecordingSink Sink(Kind);
    TBufferedOutput Out(Sink);
    Out.WriteLine(Part);
    Out.Flush();
    Sizes Written = Blocks;
    Written.push_back((Part.size() + 2) % 128);
    EXPECT_EQ(Sink.Sizes, Written) << (Kind == File ? "file" : "console");
    EXPECT_EQ(Sink.Bytes, Part + "\r\n");
  }
}

TEST(BufferedOutputTest, EmptyPartsAddNothing) {
  TRecordingSink Sink;
  TBufferedOutput Out(Sink);
  Out.WriteLine("a", std::string_view(), "", std::string(), "b");
  Out.Flush();
  EXPECT_EQ(Sink.Bytes, "ab\r\n");
}

} // namespace
} // namespace tolvane
