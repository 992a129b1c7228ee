// RecordStream.cpp - the record stream over the share database.
#include "BigDB/RecordStream.h"

namespace tolvane {

std::int64_t TRecordStream::RecordCount() { return Size() / RecordSize(); }

std::int64_t TRecordStream::RecNo() { return Position() / RecordSize() + 1; }

std::int64_t TRecordStream::ReadRecord(void* Buffer) {
  const std::int64_t R = RecordSize();
  const std::int32_t Got = Read(Buffer, static_cast<std::int32_t>(R));
  // Back to the start of the record, by a whole record whatever the read delivered.
  Seek(static_cast<std::int32_t>(-R), TSeekOrigin::Current);
  return Got;
}

void TRecordStream::First() { Seek(std::int32_t{0}, TSeekOrigin::Beginning); }

bool TRecordStream::Next() {
  const std::int64_t R = RecordSize();
  if ((Position() + R) / R == RecordCount())
    return false;
  Seek(static_cast<std::int32_t>(R), TSeekOrigin::Current);
  return true;
}

} // namespace tolvane
