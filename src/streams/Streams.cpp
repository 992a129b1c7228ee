// Streams.cpp - the stream classes.
#include "streams/Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tolvane {

// ---- THandleStream ----

std::int32_t THandleStream::Read(void* Buffer, std::int32_t Count) {
  const std::int64_t Got = sys::FileRead(FHandle, Buffer, Count);
  SetReadError(Got < 0 ? sys::LastError() : 0);
  return Got < 0 ? 0 : static_cast<std::int32_t>(Got);
}

std::int64_t THandleStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  return sys::FileSeek(FHandle, Offset, Origin);
}

// ---- TFileStream ----

TFileStream::TFileStream(sys::TFileHandle File, TAccess Access)
    : THandleStream(File.Get()), FFile(std::move(File)), FSize(sys::FileSize(Handle())) {
  FSeekable = FSize >= 0;
  // A file of unknown size is read ahead by the whole buffer whatever the access: GetSize looks that far.
  FReadAhead = Access == TAccess::SharedRandom && FSeekable ? RandomReadAheadSize : ReadAheadSize;
  FBuffer.reset(new char[static_cast<std::size_t>(FReadAhead)]);
}

std::int32_t TFileStream::ReadFilling(void* Buffer, std::int32_t Count) {
  auto* Out = static_cast<char*>(Buffer);
  std::int32_t Done = 0;
  SetReadError(0);
  // A file of unknown size: all that is asked for into the read-ahead first, so that it stays there after the
  // read, and a seek back over it - a record stream's ReadRecord - finds it.
  if (!FSeekable && Count <= ReadAheadSize)
    while (FBufferStart + FBufferLength < FPosition + Count && ReadMore()) {
    }
  while (Done < Count) {
    const std::int64_t Offset = FPosition - FBufferStart;
    if (Offset >= 0 && Offset < FBufferLength) {
      const auto Chunk = static_cast<std::int32_t>(std::min<std::int64_t>(Count - Done, FBufferLength - Offset));
      std::memcpy(Out + Done, FBuffer.get() + Offset, static_cast<std::size_t>(Chunk));
      Done += Chunk;
      FPosition += Chunk;
    } else if (!FSeekable) {
      if (!ReadMore()) {
        SetReadError(FFailure);
        break;
      }
    } else {
      // Refill at the position. A read of a whole buffer that comes back short is not an error: the next
      // turn refills at the new position, and a read of nothing (end of file, or a failure) ends the loop.
      FBufferStart = FPosition;
      FBufferLength = 0;
      if (THandleStream::Seek(FPosition, TSeekOrigin::Beginning) < 0) {
        SetReadError(sys::LastError());
        break;
      }
      FBufferLength = THandleStream::Read(FBuffer.get(), FReadAhead);
      if (FBufferLength == 0)
        break; // THandleStream::Read has set the error, if any
    }
  }
  return Done;
}

bool TFileStream::ReadMore() {
  if (FSize >= 0 || FFailure != 0)
    return false;
  const std::int64_t Drop = std::clamp<std::int64_t>(FPosition - FBufferStart, 0, FBufferLength);
  std::memmove(FBuffer.get(), FBuffer.get() + Drop, static_cast<std::size_t>(FBufferLength - Drop));
  FBufferStart += Drop;
  FBufferLength -= Drop;
  // Full of bytes from the position on. No caller asks for more then (it wants at most a read-ahead past the
  // position), but a read of nothing must not be taken for the end of the file, should one ever ask.
  if (FBufferLength == ReadAheadSize) // GCOVR_EXCL_BR_LINE: no caller asks with a full read-ahead
    return true;                      // GCOVR_EXCL_LINE: no caller asks with a full read-ahead
  const std::int32_t Got =
      THandleStream::Read(FBuffer.get() + FBufferLength, ReadAheadSize - static_cast<std::int32_t>(FBufferLength));
  if (Got == 0) {
    FFailure = THandleStream::ReadError();
    if (FFailure == 0)
      FSize = FBufferStart + FBufferLength;
    return false;
  }
  FBufferLength += Got;
  return true;
}

std::int64_t TFileStream::SizeReadingAhead() {
  while (FBufferStart + FBufferLength < FPosition + LookAhead && ReadMore()) {
  }
  if (FFailure != 0)
    return std::numeric_limits<std::int64_t>::max();
  return FSize >= 0 ? FSize : FBufferStart + FBufferLength;
}

} // namespace tolvane
