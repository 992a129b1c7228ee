// FeedOutputTest.cpp - the 128-byte output buffer: blocking on files and consoles, failures, flushing.
#include "Tolvane/FeedOutput.h"
#include "RecordingSink.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tolvane
