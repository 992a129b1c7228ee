// FeedFormatTest.cpp - a document of the feed: its id in any order of numbers, and its bound on the largest
// record. (Its lines for fields of every length: ConverterTest.cpp.)
#include "Tolvane/FeedFormat.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tolvane {
namespace {

// Ids mostly follow one another, and the text of the one before is counted up; any other id is written anew,
// whatever its number of digits.
TEST(FeedFormatTest, IdsInAnyOrder) {
  constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
  const std::int64_t Ids[] = {1, 2, 9, 10, 11, 99, 100, 101, 5, 6, 999999, 1000000, Largest - 1, Largest, 1};
  const TFieldPreparer Preparer(1252);
  feed::TDocument Document;
  std::memset(&Document.Record(), 0, sizeof(ShareRecord));
  std::vector<char> Lines(feed::TDocument::MaxSize);
  for (const std::int64_t Id : Ids) {
    const char* const End = Document.Build(Lines.data(), Id, Preparer);
    const std::string Text(Lines.data(), static_cast<std::size_t>(End - Lines.data()));
    EXPECT_EQ(Text.substr(0, Text.find('\n') + 1), "<sphinx:document id=\"" + std::to_string(Id) + "\">\r\n");
  }
}

// The record that makes the longest document: every text 255 bytes, nearly all of which take five in the feed
// ("&amp;"); the name's first a dot, which leaves the rest to the extension; and the longest id. It fits the
// room of MaxSize bytes, which the sanitized build checks for every byte written.
TEST(FeedFormatTest, TheLongestDocumentFitsItsBound) {
  std::string Bytes(sizeof(ShareRecord), '&');
  Bytes[offsetof(ShareRecord, Nick)] = Bytes[offsetof(ShareRecord, TTH)] = Bytes[offsetof(ShareRecord, FileName)] =
      '\xFF';
  Bytes[offsetof(ShareRecord, FileName) + 1] = '.';
  const TFieldPreparer Preparer(1252);
  feed::TDocument Document;
  std::memcpy(&Document.Record(), Bytes.data(), Bytes.size());
  std::vector<char> Lines(feed::TDocument::MaxSize);
  const char* const End = Document.Build(Lines.data(), std::numeric_limits<std::int64_t>::max(), Preparer);
  EXPECT_LE(End - Lines.data(), static_cast<std::ptrdiff_t>(Lines.size()));
  EXPECT_GT(End - Lines.data(), 4 * 1200); // four texts of more than a thousand bytes each
}

} // namespace
} // namespace tolvane
