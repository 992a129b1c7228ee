// Streams.cpp - the stream classes.
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

// The braces pick the 64-bit overload; a plain Offset would call this method again without end. A
// position of 3,000,000,000 comes back as -1,294,967,296.
std::int32_t TStream::Seek(std::int32_t Offset, TSeekOrigin Origin) {
  return static_cast<std::int32_t>(Seek(std::int64_t{Offset}, Origin));
}

std::int64_t TStream::GetSize() {
  const std::int64_t Saved = Seek(std::int64_t{0}, TSeekOrigin::Current);
  const std::int64_t Result = Seek(std::int64_t{0}, TSeekOrigin::End);
  Seek(Saved, TSeekOrigin::Beginning);
  return Result;
}

// ---- THandleStream ----

std::int32_t THandleStream::Read(void* Buffer, std::int32_t Count) {
  const std::int64_t Got = sys::FileRead(FHandle, Buffer, Count);
  SetLastError(Got < 0 ? sys::LastError() : 0);
  return Got < 0 ? 0 : static_cast<std::int32_t>(Got);
}

std::int32_t THandleStream::Write(const void* Buffer, std::int32_t Count) {
  const std::int64_t Put = sys::FileWrite(FHandle, Buffer, Count);
  SetLastError(Put < 0 ? sys::LastError() : 0);
  return Put < 0 ? 0 : static_cast<std::int32_t>(Put);
}

std::int64_t THandleStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const std::int64_t Position = sys::FileSeek(FHandle, Offset, Origin);
  SetLastError(Position < 0 ? sys::LastError() : 0);
  return Position;
}

void THandleStream::SetSize(std::int64_t NewSize) {
  SetLastError(sys::FileTruncate(FHandle, NewSize) ? 0 : sys::LastError());
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& FileName)
    : THandleStream(sys::FileOpenExclusive(FileName)), FBuffer(new char[ReadAheadSize]) {
  // The base Seek asks the system, while this class's own would only return the FSize still to be
  // set. A file that cannot seek gives -1, kept as size 0.
  FSize = std::max<std::int64_t>(THandleStream::Seek(std::int64_t{0}, TSeekOrigin::End), 0);
}

TFileStream::~TFileStream() { sys::FileClose(Handle()); }

std::int32_t TFileStream::Read(void* Buffer, std::int32_t Count) {
  auto* Out = static_cast<char*>(Buffer);
  std::int32_t Done = 0;
  SetLastError(0);
  while (Done < Count) {
    // The buffer serves offsets 0 to FBufferLength - 1; its initial length of 0 forces a refill on
    // the first read.
    const std::int64_t Offset = FPosition - FBufferStart;
    if (Offset < 0 || Offset >= FBufferLength) {
      // Refill at the position. A read of a whole buffer that comes back short is not an error: the next
      // turn refills at the new position, and a read of nothing (end of file, or a failure) ends the loop.
      FBufferStart = FPosition;
      // Emptied before the seek, so that a failure cannot leave old bytes filed under the new
      // start.
      FBufferLength = 0;
      if (THandleStream::Seek(FPosition, TSeekOrigin::Beginning) < 0)
        break;
      FBufferLength = THandleStream::Read(FBuffer.get(), ReadAheadSize);
      if (FBufferLength == 0)
        break;
      continue;
    }
    // With 262144 bytes buffered and Offset 262100, a read of 100 copies 44 bytes, refills, then
    // copies 56.
    const auto Chunk = static_cast<std::int32_t>(std::min<std::int64_t>(Count - Done, FBufferLength - Offset));
    std::memcpy(Out + Done, FBuffer.get() + Offset, static_cast<std::size_t>(Chunk));
    Done += Chunk;
    FPosition += Chunk;
  }
  return Done;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const std::int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? FPosition
                                                                                                  : FSize;
  // Compared without adding, so a very negative Offset cannot overflow. From position 100, -100
  // reaches 0 and -101 is refused. A position past the end is accepted.
  if (Offset < -Base)
    return -1; // before the start of the file: refused, the position stays
  FPosition = Base + Offset;
  return FPosition;
}

// Refills leave the handle at the end of the buffered bytes, usually ahead of FPosition, and a
// write would make those bytes stale.
void TFileStream::SyncHandle() {
  FBufferLength = 0;
  THandleStream::Seek(FPosition, TSeekOrigin::Beginning);
}

std::int32_t TFileStream::Write(const void* Buffer, std::int32_t Count) {
  SyncHandle();
  const std::int32_t Put = THandleStream::Write(Buffer, Count);
  FPosition += Put;
  // Overwriting inside the file leaves the size alone; only a write past the old end raises it.
  FSize = std::max(FSize, FPosition);
  return Put;
}

void TFileStream::SetSize(std::int64_t NewSize) {
  SyncHandle();
  THandleStream::SetSize(NewSize);
  // Measured again instead of copied from NewSize, so a refused change is not recorded as the
  // size.
  FSize = std::max<std::int64_t>(THandleStream::Seek(std::int64_t{0}, TSeekOrigin::End), 0);
}

} // namespace tolvane
