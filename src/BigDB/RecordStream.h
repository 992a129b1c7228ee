// RecordStream.h - the share database as an array of records with a current record.
//
// Record k (counted from 0) starts at byte k * RecordSize(); a partial record at the end of the file is not
// counted. Nothing is cached here: RecNo and Next ask the stream for its position, and RecordCount asks for
// its size, on every call; the stream answers from memory, inline.
#pragma once

#include "BigDB/ShareRecord.h"
#include "streams/Streams.h"

#include <cstdint>
#include <string>

namespace tolvane {

class TRecordStream : public TFileStream {
public:
  // Opens the file for reading with no sharing; raises EFOpenError when it cannot.
  using TFileStream::TFileStream;

  // The size of one record. Every other operation obtains it through this call, so a derived class changes
  // the record size by overriding it alone.
  virtual std::int64_t RecordSize() const { return sizeof(ShareRecord); }

  // The number of whole records in the file.
  std::int64_t RecordCount() { return Size() / RecordSize(); }
  // The 1-based number of the current record.
  std::int64_t RecNo() { return Position() / RecordSize() + 1; }
  // Copy the current record into Buffer (which holds RecordSize() bytes) and stay on it. Returns the number
  // of bytes the read delivered: RecordSize() for a whole record, fewer at the end of the data or when the
  // read failed; ReadError then tells which.
  std::int64_t ReadRecord(void* Buffer) {
    const std::int64_t R = RecordSize();
    const std::int32_t Got = Read(Buffer, static_cast<std::int32_t>(R));
    // Back to the start of the record, by a whole record whatever the read delivered.
    Seek(static_cast<std::int32_t>(-R), TSeekOrigin::Current);
    return Got;
  }
  // Make the first record current.
  void First() { Seek(std::int32_t{0}, TSeekOrigin::Beginning); }
  // Make the following record current and return true; on the last record stay and return false.
  bool Next() {
    const std::int64_t R = RecordSize();
    if ((Position() + R) / R == RecordCount())
      return false;
    Seek(static_cast<std::int32_t>(R), TSeekOrigin::Current);
    return true;
  }
};

} // namespace tolvane
