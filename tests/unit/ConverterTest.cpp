// ConverterTest.cpp - the conversion loop: past 2^31 records, fields of every length, streams of other records.
// (A read or a seek of the database that fails midway: PosixSystemTest.cpp, through the POSIX layer's table of
// system calls.)
#include "Tolvane/Converter.h"
#include "RecordingSink.h"
#include "TempFile.h"
#include "Tolvane/FeedFormat.h"
#include "codepages/CodePages.h"
#include "errors/Exceptions.h"
#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

// The loop is 64-bit: a database of more than 2^31 records gives its documents from id 1 on. (Counted in 32
// bits, its record count would be negative, and it would give none.) A sparse file; the run is cut short by
// a failing write after a few documents.
TEST(ConverterTest, MoreThan2To31RecordsAreConverted) {
  test::TTempDir Dir;
  const std::int64_t Records = (std::int64_t{1} << 31) + 2;
  const std::string Path = Dir.Write("huge.dat", test::Record("first", "", "a.txt"));
  // Extended by writing its last byte: resize_file of the MinGW C++ library refuses sizes beyond 2 GiB.
  std::fstream(Path, std::ios::binary | std::ios::in | std::ios::out).seekp(Records * 335 - 1).put('\0');
  const TFieldPreparer Preparer(1252);
  test::TRecordingSink Sink;
  Sink.Failures[20] = 112;
  TBufferedOutput Out(Sink);
  TRecordStream Stream(Path);
  EXPECT_THROW(WriteFeed(Stream, Preparer, Out), EInOutError);
  EXPECT_NE(Sink.Bytes.find("<sphinx:document id=\"1\">\r\n<nic>first</nic>\r\n<fname>a.txt</fname>"),
            std::string::npos);
  EXPECT_NE(Sink.Bytes.find("<sphinx:document id=\"2\">\r\n<nic></nic>"), std::string::npos);
}

// Fields of every length, on both sides of every sixteen-byte step, in records whose unused bytes are not zero:
// each document holds exactly its fields' values, prepared by the rules one after the other - no byte from
// beyond a field's end, none lost at its end - in each way of preparing: a code page of each kind of the table
// (single-byte, double-byte, UTF-8).
TEST(ConverterTest, FieldsOfEveryLength) {
  test::TTempDir Dir;
  const std::string Pattern = "ab\xE9"
                              "d-fgh\"jk&mnop"; // plain bytes and others, sixteen of them
  std::string Bytes;
  std::vector<std::array<std::string, 3>> Fields; // nick, tth, name
  for (std::size_t Length = 0; Length <= 255; ++Length) {
    std::string Name;
    while (Name.size() < Length)
      Name += Pattern[Name.size() % Pattern.size()];
    if (Length >= 4)
      Name.replace(Length - 4, 4, ".ext");
    Fields.push_back({Name.substr(0, Length % 31), Name.substr(0, Length % 40), Name});
    Bytes += test::Record(Fields.back()[0], Fields.back()[1], Fields.back()[2]);
  }
  const std::string Path = Dir.Write("lengths.dat", Bytes);
  std::set<codepages::TKind> Kinds;
  for (const codepages::TCodePage& Row : codepages::All) {
    if (!Kinds.insert(Row.Kind).second)
      continue;
    const int CodePage = Row.Number;
    SCOPED_TRACE(CodePage);
    const TFieldPreparer Preparer(CodePage);
    const TAnsiToUtf8& Converter = Preparer.Converter();
    const auto Rules = [&Converter](const std::string& Stored) {
      return XmlText(Converter.Convert(CleanField(Stored)));
    };
    std::string Expected(feed::Header);
    Expected += "\r\n";
    for (std::size_t Index = 0; Index < Fields.size(); ++Index) {
      const auto& [Nick, Tth, Name] = Fields[Index];
      const std::string Fname = Rules(Name);
      Expected += "<sphinx:document id=\"" + std::to_string(Index + 1) + "\">\r\n<nic>" + Rules(Nick) +
                  "</nic>\r\n<fname>" + Fname + "</fname>\r\n<tth>" + Rules(Tth) + "</tth>\r\n<ext>" +
                  std::string(Extension(Fname)) + "</ext>\r\n</sphinx:document>\r\n";
    }
    Expected += std::string(feed::Footer) + "\r\n";
    test::TRecordingSink Sink;
    TBufferedOutput Out(Sink);
    TRecordStream Stream(Path);
    WriteFeed(Stream, Preparer, Out);
    Out.Flush();
    EXPECT_EQ(Sink.Bytes, Expected);
  }
}

// A stream whose records are not of a share record's size (a class derived from the record stream may say so)
// is refused before anything is written, as the record buffer holds one share record.
TEST(ConverterTest, RecordSizeOfTheStream) {
  struct TSizedStream : TRecordStream {
    TSizedStream(const std::string& Path, std::int64_t Size) : TRecordStream(Path), FSize(Size) {}
    std::int64_t RecordSize() const override { return FSize; }
    std::int64_t FSize;
  };
  test::TTempDir Dir;
  const std::string Path = Dir.Write("db.dat", std::string(2000, 'x'));
  const TFieldPreparer Preparer(1252);
  for (const std::int64_t Size : {334, 336, 400}) {
    test::TRecordingSink Sink;
    TBufferedOutput Out(Sink);
    TSizedStream Stream(Path, Size);
    EXPECT_THROW(WriteFeed(Stream, Preparer, Out), std::length_error) << Size;
    Out.Flush();
    EXPECT_EQ(Sink.Bytes, "") << Size;
  }
}

} // namespace
} // namespace tolvane
