// Converter.cpp - the conversion loop: one record in, one document out.
#include "Tolvane/Converter.h"

#include "BigDB/RecordStream.h"
#include "errors/Exceptions.h"
#include "fieldtext/FieldText.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tolvane {

namespace {

// One document: its six lines, written in one piece where the output's buffer has room for them.
class TDocument {
public:
  // The record buffer, followed by the bytes field preparation may read past a field (its ReadPast).
  ShareRecord& Record() { return FRecord.Record; }

  // The most a document takes: the tags and the id, and three texts of at most 255 stored bytes each with
  // the extension, which is no longer than the name.
  static constexpr std::size_t MaxSize = 128 + 20 + 4 * TFieldPreparer::MaxPreparedSize(255);

  // Write the document of the record in the buffer, whose number is Id, at Put (room for MaxSize bytes);
  // returns its end.
  char* Build(char* Put, std::int64_t Id, const TFieldPreparer& Preparer) {
    const ShareRecord& Record = FRecord.Record;
    const auto Prepare = [&Preparer, End = FRecord.Past + sizeof FRecord.Past](std::string_view Stored, char* Out) {
      return Preparer.Prepare(Stored, Out, static_cast<std::size_t>(End - Stored.data()));
    };
    Put = Copy(Put, "<sphinx:document id=\"");
    Put = WriteId(Put, Id);
    Put = Copy(Put, "\">\r\n<nic>");
    Put = Prepare(Record.Value(Record.Nick), Put);
    Put = Copy(Put, "</nic>\r\n<fname>");
    char* const Name = Put;
    Put = Prepare(Record.Value(Record.FileName), Put);
    // The extension is cut from the name after XML escaping; escaping adds no dot, backslash or colon and
    // drops none, so this is the escaped form of the extension of the unescaped name.
    const std::string_view Ext = Extension(std::string_view(Name, static_cast<std::size_t>(Put - Name)));
    Put = Copy(Put, "</fname>\r\n<tth>");
    Put = Prepare(Record.Value(Record.TTH), Put);
    Put = Copy(Put, "</tth>\r\n<ext>");
    Put = std::copy_n(Ext.data(), Ext.size(), Put); // defined for an empty view whose data() is null
    return Copy(Put, "</ext>\r\n</sphinx:document>\r\n");
  }

private:
  // Id in decimal. Ids mostly follow one another: the text of the one before, counted up by one in place.
  char* WriteId(char* Put, std::int64_t Id) {
    if (Id != FId + 1 || !CountUp()) {
      FIdLength = static_cast<std::size_t>(std::to_chars(FIdText, FIdText + sizeof FIdText, Id).ptr - FIdText);
    }
    FId = Id;
    std::memcpy(Put, FIdText, sizeof FIdText);
    return Put + FIdLength;
  }

  // Add one to the decimal text of FId; false when that gives it one more digit.
  bool CountUp() {
    for (std::size_t At = FIdLength; At-- > 0;) {
      if (FIdText[At] != '9') {
        ++FIdText[At];
        return true;
      }
      FIdText[At] = '0';
    }
    return false;
  }

  // A text known at compile time, copied by a move of known size.
  template <std::size_t N> static char* Copy(char* Put, const char (&Text)[N]) {
    std::memcpy(Put, Text, N - 1);
    return Put + N - 1;
  }

  struct TRecordBuffer {
    ShareRecord Record;
    char Past[TFieldPreparer::ReadPast] = {};
  } FRecord;
  // The bytes past the record follow it at once: past any field's end, ReadPast bytes of the buffer.
  static_assert(offsetof(TRecordBuffer, Past) == sizeof(ShareRecord) &&
                sizeof(TRecordBuffer) >= sizeof(ShareRecord) + TFieldPreparer::ReadPast);
  std::int64_t FId = -2; // the last id written, and its text
  char FIdText[20];
  std::size_t FIdLength = 0;
};

static_assert(TDocument::MaxSize <= TBufferedOutput::MaxLines);

} // namespace

void ConvertDatabase(const std::vector<std::string>& Arguments, int CodePage, TBufferedOutput& Out) {
  if (Arguments.empty()) {
    Out.WriteLine(UsageLine);
    return;
  }
  const std::string& Path = Arguments.front();
  if (!sys::IsExistingNonDirectory(Path))
    return;
  TRecordStream Stream(Path); // closed on every way out of here
  const TFieldPreparer Preparer(CodePage);
  WriteFeed(Stream, Preparer, Out);
}

void WriteFeed(TRecordStream& Stream, const TFieldPreparer& Preparer, TBufferedOutput& Out) {
  // Each record is read into a buffer of a share record's size: a stream of other records cannot be converted.
  if (Stream.RecordSize() != sizeof(ShareRecord))
    throw std::length_error("Records of " + std::to_string(Stream.RecordSize()) +
                            " bytes are no share records of 335 bytes");
  Out.WriteLine(FeedHeader);
  Stream.First();
  TDocument Document;
  // Next tells whether a whole record follows, which for a pipe is known only once it has been read.
  for (bool More = Stream.RecordCount() > 0; More; More = Stream.Next()) {
    // A record that cannot be read whole ends the run before any of it is written.
    if (Stream.ReadRecord(&Document.Record()) != Stream.RecordSize())
      RaiseInOutError(Stream.ReadError() != 0 ? Stream.ReadError() : ioReadBeyondEnd);
    char* const Lines = Out.ReserveLines();
    Out.CommitLines(static_cast<std::size_t>(Document.Build(Lines, Stream.RecNo(), Preparer) - Lines));
  }
  Out.WriteLine(FeedFooter);
}

} // namespace tolvane
