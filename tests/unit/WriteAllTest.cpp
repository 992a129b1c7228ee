// WriteAllTest.cpp - the loop that hands over all of a text, on every build, with scripted system writes.
#include "platform/WriteAll.h"
#include "errors/Exceptions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tolvane::sys {
namespace {

// Each scripted step answers one write: bytes taken (at most what was offered), a failure, or "full".
std::deque<TWriteResult> GScript;
std::string GWritten;
std::vector<std::size_t> GOffered;
int GWaits = 0;

TWriteResult ScriptedWrite(const char* Data, std::size_t Size) {
  GOffered.push_back(Size);
  TWriteResult Step{Size};
  if (!GScript.empty()) {
    Step = GScript.front();
    GScript.pop_front();
  }
  Step.Put = std::min(Step.Put, Size);
  GWritten.append(Data, Step.Put);
  return Step;
}

void ScriptedWait() { ++GWaits; }

int Write(const std::string& Text, std::deque<TWriteResult> Script) {
  GScript = std::move(Script);
  GWritten.clear();
  GOffered.clear();
  GWaits = 0;
  return WriteAll(Text.data(), Text.size(), ScriptedWrite, ScriptedWait);
}

TEST(WriteAllTest, CompletesShortWrites) {
  EXPECT_EQ(Write("0123456789", {{3}, {1}, {100}}), 0);
  EXPECT_EQ(GWritten, "0123456789");
  EXPECT_EQ(GOffered, (std::vector<std::size_t>{10, 7, 6}));
}

TEST(WriteAllTest, FailureGivesItsCodeAndKeepsWhatWasWritten) {
  EXPECT_EQ(Write("abcd", {{2}, {0, 112}}), 112);
  EXPECT_EQ(GWritten, "ab");
  EXPECT_EQ(GOffered, (std::vector<std::size_t>{4, 2}));
}

TEST(WriteAllTest, AWriteThatTakesNothingIsAnError) {
  EXPECT_EQ(Write("abcd", {{0}}), ioDeviceError);
  EXPECT_EQ(GOffered.size(), 1u);
}

TEST(WriteAllTest, FullOutputIsWaitedFor) {
  EXPECT_EQ(Write("abcdef", {{2}, {0, 0, true}, {0, 0, true}, {4}}), 0);
  EXPECT_EQ(GWritten, "abcdef");
  EXPECT_EQ(GWaits, 2);
  EXPECT_EQ(GOffered, (std::vector<std::size_t>{6, 4, 4, 4}));
}

TEST(WriteAllTest, NothingToWrite) {
  EXPECT_EQ(Write("", {{0, 112}}), 0);
  EXPECT_TRUE(GOffered.empty());
}

} // namespace
} // namespace tolvane::sys
