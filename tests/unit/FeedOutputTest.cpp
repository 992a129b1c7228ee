// FeedOutputTest.cpp - the 128-byte output buffer: blocking on files and consoles, failures, flushing.
#include "Tolvane/FeedOutput.h"
#include "RecordingSink.h"
#include "errors/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvane {
namespace {

using Sizes = std::vector<std::size_t>;
using test::TRecordingSink;

// A line of N bytes in all, CR LF included.
std::string Line(std::size_t N) { return std::string(N - 2, 'x'); }

TEST(FeedOutputTest, FileOrPipeGetsWholeBlocksAndTheRestAtTheEnd) {
  struct TCase {
    std::vector<std::size_t> Lines;
    Sizes BeforeFlush, AfterFlush;
  };
  const TCase Cases[] = {
      {{127}, {}, {127}},
      {{128}, {128}, {128}},
      {{129}, {128}, {128, 1}},
      {{100, 100, 100}, {128, 128}, {128, 128, 44}},
      {{300}, {128, 128}, {128, 128, 44}},
      {{}, {}, {}},
  };
  for (const auto& C : Cases) {
    TRecordingSink Sink;
    TFeedOutput Out(Sink);
    std::string Expected;
    for (const std::size_t N : C.Lines) {
      Out.WriteLine(Line(N));
      Expected += Line(N) + "\r\n";
    }
    EXPECT_EQ(Sink.Sizes, C.BeforeFlush);
    Out.Flush();
    EXPECT_EQ(Sink.Sizes, C.AfterFlush);
    EXPECT_EQ(Sink.Bytes, Expected);
  }
}

TEST(FeedOutputTest, ConsoleGetsEachLineAsItEnds) {
  TRecordingSink Sink(sys::TOutputKind::Console);
  TFeedOutput Out(Sink);
  Out.WriteLine(Line(10));
  Out.WriteLine("ab", "", "cd");
  Out.WriteLine(Line(300)); // longer than the buffer: whole buffers, then the end of the line
  Out.Flush();
  EXPECT_EQ(Sink.Sizes, (Sizes{10, 6, 128, 128, 44}));
  EXPECT_EQ(Sink.Bytes.substr(10, 6), "abcd\r\n");
}

TEST(FeedOutputTest, EmptyPartsAddNothing) {
  TRecordingSink Sink;
  TFeedOutput Out(Sink);
  Out.WriteLine("a", std::string_view(), "", std::string(), "b");
  Out.Flush();
  EXPECT_EQ(Sink.Bytes, "ab\r\n");
}

TEST(FeedOutputTest, OutputIsOpenedOnceAtTheFirstLine) {
  TRecordingSink Sink;
  TFeedOutput Out(Sink);
  Out.Flush();
  EXPECT_EQ(Sink.Opened, 0);
  Out.WriteLine("a");
  Out.WriteLine("b");
  EXPECT_EQ(Sink.Opened, 1);
}

TEST(FeedOutputTest, InvalidOutputFailsEveryLineWith105) {
  TRecordingSink Sink(sys::TOutputKind::Invalid);
  TFeedOutput Out(Sink);
  for (int I = 0; I < 2; ++I) {
    try {
      Out.WriteLine("line");
      FAIL() << "no error";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.Code(), 105);
      EXPECT_EQ(E.Message(), "I/O error 105");
    }
  }
  Out.Flush();
  EXPECT_TRUE(Sink.Sizes.empty());
}

TEST(FeedOutputTest, FailedWriteRaisesAfterTheLineAndDropsItsRest) {
  TRecordingSink Sink;
  Sink.Failures[1] = 112;
  TFeedOutput Out(Sink);
  Out.WriteLine(Line(100));
  try {
    Out.WriteLine(Line(300)); // fills the first block, fails the second; the rest of the line is dropped
    FAIL() << "no error";
  } catch (const EInOutError& E) {
    EXPECT_EQ(E.Code(), 112);
  }
  EXPECT_EQ(Sink.Sizes, (Sizes{128, 128}));
  Out.Flush(); // nothing left of the failed line
  EXPECT_EQ(Sink.Sizes, (Sizes{128, 128}));
  Out.WriteLine("next"); // the error was reported; output goes on
  Out.Flush();
  EXPECT_EQ(Sink.Bytes.substr(128), "next\r\n");
}

TEST(FeedOutputTest, FailedFlushRaises) {
  TRecordingSink Sink;
  Sink.Failures[0] = 232;
  TFeedOutput Out(Sink);
  Out.WriteLine("tail");
  EXPECT_THROW(Out.Flush(), EInOutError);
  EXPECT_NO_THROW(Out.Flush()); // the failed bytes are gone: nothing to hand over again
  EXPECT_EQ(Sink.Sizes, (Sizes{6}));
}

// Lines written in place (ReserveLines, CommitLines) leave exactly as WriteLine gives them one by one:
// whole blocks to a file or pipe, each line as it ends on a console, a long line in whole buffers first.
TEST(FeedOutputTest, LinesWrittenInPlaceLeaveAsWriteLineGivesThem) {
  const std::size_t Lengths[] = {50, 10, 300, 2, 128, 129, 127};
  for (const auto Kind : {sys::TOutputKind::Stream, sys::TOutputKind::Console}) {
    TRecordingSink ByLine(Kind), InPlace(Kind);
    TFeedOutput One(ByLine), All(InPlace);
    One.WriteLine(Line(100)); // something in the buffer first
    All.WriteLine(Line(100));
    std::string Lines;
    for (const std::size_t N : Lengths) {
      One.WriteLine(Line(N));
      Lines += Line(N) + "\r\n";
    }
    char* const Put = All.ReserveLines();
    std::memcpy(Put, Lines.data(), Lines.size());
    All.CommitLines(Lines.size());
    One.Flush();
    All.Flush();
    EXPECT_EQ(InPlace.Sizes, ByLine.Sizes);
    EXPECT_EQ(InPlace.Bytes, ByLine.Bytes);
  }
}

TEST(FeedOutputTest, FailedWriteOfLinesWrittenInPlaceDropsTheirRest) {
  TRecordingSink Sink;
  Sink.Failures[1] = 112;
  TFeedOutput Out(Sink);
  Out.WriteLine(Line(100));
  const std::string Lines = Line(198) + "\r\n" + Line(200) + "\r\n";
  std::memcpy(Out.ReserveLines(), Lines.data(), Lines.size());
  try {
    Out.CommitLines(Lines.size()); // fills the first block, fails the second; the rest is dropped
    FAIL() << "no error";
  } catch (const EInOutError& E) {
    EXPECT_EQ(E.Code(), 112);
  }
  Out.Flush();
  EXPECT_EQ(Sink.Sizes, (Sizes{128, 128}));
  Out.WriteLine("next"); // the error was reported; output goes on
  Out.Flush();
  EXPECT_EQ(Sink.Bytes.substr(128), "next\r\n");
}

TEST(FeedOutputTest, LinesWrittenInPlaceToNoOutputFailWith105) {
  TRecordingSink Sink(sys::TOutputKind::Invalid);
  TFeedOutput Out(Sink);
  std::memcpy(Out.ReserveLines(), "line\r\n", 6);
  EXPECT_THROW(Out.CommitLines(6), EInOutError);
  EXPECT_TRUE(Sink.Sizes.empty());
}

} // namespace
} // namespace tolvane
