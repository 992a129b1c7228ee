// Converter.cpp - the conversion loop: one record in, one document out.
#include "Tolvane/Converter.h"

#include "BigDB/RecordStream.h"
#include "Tolvane/FeedFormat.h"
#include "errors/Exceptions.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tolvane {

// A document is written in one piece where the output's buffer keeps room for lines.
static_assert(feed::TDocument::MaxSize <= TBufferedOutput::MaxLines);

void ConvertDatabase(const std::string& Path, int CodePage, TBufferedOutput& Out) {
  TRecordStream Stream(Path); // closed on every way out of here
  const TFieldPreparer Preparer(CodePage);
  WriteFeed(Stream, Preparer, Out);
}

void WriteFeed(TRecordStream& Stream, const TFieldPreparer& Preparer, TBufferedOutput& Out) {
  // Each record is read into a buffer of a share record's size: a stream of other records cannot be converted.
  if (Stream.RecordSize() != sizeof(ShareRecord))
    throw std::length_error("Records of " + std::to_string(Stream.RecordSize()) +
                            " bytes are no share records of 335 bytes");
  Out.WriteLine(feed::Header);
  Stream.First();
  feed::TDocument Document;
  // Next tells whether a whole record follows, which for a pipe is known only once it has been read.
  for (bool More = Stream.RecordCount() > 0; More; More = Stream.Next()) {
    // A record that cannot be read whole ends the run before any of it is written.
    if (Stream.ReadRecord(&Document.Record()) != Stream.RecordSize())
      RaiseInOutError(Stream.ReadError() != 0 ? Stream.ReadError() : ioReadBeyondEnd);
    char* const Lines = Out.ReserveLines();
    Out.CommitLines(static_cast<std::size_t>(Document.Build(Lines, Stream.RecNo(), Preparer) - Lines));
  }
  Out.WriteLine(feed::Footer);
}

} // namespace tolvane
