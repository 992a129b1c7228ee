// Streams.h - the stream classes: TStream, THandleStream over an open handle, TFileStream on a file name.
//
// They read only: the database is opened for reading, and this is what the record stream needs of them.
// Positions and sizes are signed 64-bit. A failed read or seek raises nothing: Read reports the bytes it
// delivered, and ReadError why it delivered fewer than asked; Seek reports -1 and leaves the position alone.
#pragma once

#include "platform/System.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace tolvane {

using TSeekOrigin = sys::TSeekOrigin;

class TStream {
public:
  virtual ~TStream() = default;

  virtual std::int32_t Read(void* Buffer, std::int32_t Count) = 0;
  // Seek by a 64-bit offset; returns the new position, or -1 when the seek failed.
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  // Seek by a 32-bit offset; the result is the new position cut to 32 bits (use Position for the whole).
  std::int32_t Seek(std::int32_t Offset, TSeekOrigin Origin) {
    return static_cast<std::int32_t>(Seek(std::int64_t{Offset}, Origin));
  }
  virtual std::int64_t GetSize() = 0;

  std::int64_t Position() { return Seek(std::int64_t{0}, TSeekOrigin::Current); }
  std::int64_t Size() { return GetSize(); }
};

// Reading and seeking over a handle the caller opened, one system call each.
class THandleStream : public TStream {
public:
  explicit THandleStream(sys::THandle Handle) : FHandle(Handle) {}

  using TStream::Seek;
  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

  sys::THandle Handle() const { return FHandle; }
  // Why the last Read delivered fewer bytes than asked: 0 when the data ended there, otherwise the I/O
  // result code of the failed read. Seeks leave it alone.
  int ReadError() const { return FReadError; }

protected:
  void SetReadError(int Code) { FReadError = Code; }

private:
  sys::THandle FHandle;
  int FReadError = 0;
};

// A file opened by name for reading, with no sharing, and closed when the stream is freed.
//
// Reads and seeks are served from a read-ahead buffer, so walking the file in small steps, back and forth,
// costs one system call per buffer. A file whose size the system can tell (a regular file) is held without
// sharing, so nobody changes it while it is open: its size is taken once, at open, and a file that shrinks
// anyway shows as a read that delivers fewer bytes. A file whose size the system cannot tell (a pipe, a
// FIFO, a socket) is read ahead as it goes; see GetSize.
class TFileStream : public THandleStream {
public:
  static constexpr std::int32_t ReadAheadSize = 256 * 1024;
  // How far GetSize reads ahead of the position in a file of unknown size.
  static constexpr std::int32_t LookAhead = ReadAheadSize / 2;
  // The read-ahead of a file opened to be read here and there (TAccess::SharedRandom) whose size is known.
  static constexpr std::int32_t RandomReadAheadSize = 4096;

  enum class TAccess {
    Sequential,   // no sharing (the file stays as it was while it is read); read ahead ReadAheadSize bytes
    SharedRandom, // shared with every other process; read ahead RandomReadAheadSize bytes where it can seek
  };

  // Raises EFOpenError when the file cannot be opened; nothing stays open then, nor when anything after the
  // open fails (the read-ahead buffer cannot be had).
  explicit TFileStream(const std::string& FileName, TAccess Access = TAccess::Sequential)
      : TFileStream(Access == TAccess::Sequential ? sys::FileOpenExclusive(FileName) : sys::FileOpenShared(FileName),
                    Access) {}
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Served from memory: the read-ahead buffer and the stream's own position. The common cases - a read
  // that the read-ahead holds, a seek within a file - take a few instructions, inline.
  using TStream::Seek;
  std::int32_t Read(void* Buffer, std::int32_t Count) final {
    const std::int64_t Offset = FPosition - FBufferStart;
    if (Offset < 0 || Count < 0 || Count > FBufferLength - Offset)
      return ReadFilling(Buffer, Count);
    std::memcpy(Buffer, FBuffer.get() + Offset, static_cast<std::size_t>(Count));
    FPosition += Count;
    SetReadError(0);
    return Count;
  }
  // A file of unknown size can be read only onwards: a seek before what the read-ahead still holds, or
  // from the end, fails.
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) final {
    const std::int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? FPosition : FSize;
    const std::int64_t Earliest = FSeekable ? 0 : FBufferStart;
    if ((Origin == TSeekOrigin::End && FSize < 0) || Offset < Earliest - Base)
      return -1; // refused: the position stays (the end of a file of unknown size is not known yet)
    FPosition = Base + Offset;
    return FPosition;
  }
  // A regular file: its size at open. A file of unknown size: once it has ended, its length; before that,
  // the end of what has been read, which GetSize first takes to at least LookAhead bytes past the position.
  // After a failed read the size is not known at all: GetSize then reports the largest position, so that
  // the next read there reports the failure.
  std::int64_t GetSize() final { return FSeekable ? FSize : SizeReadingAhead(); }

private:
  TFileStream(sys::TFileHandle File, TAccess Access);

  // Read, when the read-ahead does not hold all that is asked for.
  std::int32_t ReadFilling(void* Buffer, std::int32_t Count);
  // GetSize of a file of unknown size.
  std::int64_t SizeReadingAhead();
  // A file of unknown size: drop what lies before the position and add what one read brings. False when
  // the file has ended or a read has failed.
  bool ReadMore();

  sys::TFileHandle FFile; // closed when the stream is freed
  std::unique_ptr<char[]> FBuffer;
  std::int64_t FBufferStart = 0; // file offset of FBuffer[0]
  std::int64_t FBufferLength = 0;
  std::int64_t FPosition = 0;
  bool FSeekable;          // a file whose size the system can tell, read where the position is
  std::int32_t FReadAhead; // the size of FBuffer
  std::int64_t FSize = -1; // the file's size; -1 while it is not known
  int FFailure = 0;        // a file of unknown size: the I/O result code of the read that failed
};

} // namespace tolvane
