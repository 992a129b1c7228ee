// Streams.h - the stream classes: TStream, THandleStream over an open handle, TFileStream on a file name.
//
// Positions and sizes are signed 64-bit. A failed read, write or seek raises nothing: Read and Write report
// 0 bytes, Seek reports -1 and leaves the position alone, and LastError tells the I/O result code.
#pragma once

#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tolvane {

using TSeekOrigin = sys::TSeekOrigin;

class TStream {
public:
  virtual ~TStream() = default;

  virtual std::int32_t Read(void* Buffer, std::int32_t Count) = 0;
  virtual std::int32_t Write(const void* Buffer, std::int32_t Count) = 0;
  // Seek by a 32-bit offset; the result is the new position cut to 32 bits (use Position for the whole).
  virtual std::int32_t Seek(std::int32_t Offset, TSeekOrigin Origin);
  // Seek by a 64-bit offset; returns the new position, or -1 when the seek failed.
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  // The size, found by seeking to the end and back.
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t NewSize) = 0;

  std::int64_t Position() { return Seek(std::int64_t{0}, TSeekOrigin::Current); }
  std::int64_t Size() { return GetSize(); }
};

// A stream over a handle the caller opened; every operation is one system call.
class THandleStream : public TStream {
public:
  explicit THandleStream(sys::THandle Handle) : FHandle(Handle) {}

  using TStream::Seek;
  std::int32_t Read(void* Buffer, std::int32_t Count) override;
  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(std::int64_t NewSize) override;

  sys::THandle Handle() const { return FHandle; }
  // The I/O result code of the last operation: 0 when it succeeded (a read that meets the end of the file
  // succeeds with fewer bytes).
  int LastError() const { return FLastError; }

protected:
  void SetLastError(int Code) { FLastError = Code; }

private:
  sys::THandle FHandle;
  int FLastError = 0;
};

// A file opened by name for reading, with no sharing, and closed when the stream is freed.
//
// Reads and seeks are served from a read-ahead buffer, so walking the file in small steps, back and forth,
// costs one system call per buffer. The file is held without sharing, so nobody changes it while it is open:
// its size is taken once, at open. A file that shrinks anyway shows as a read that delivers fewer bytes.
class TFileStream : public THandleStream {
public:
  static constexpr std::int32_t ReadAheadSize = 256 * 1024;

  // Raises EFOpenError when the file cannot be opened; nothing stays open then.
  explicit TFileStream(const std::string& FileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Served from memory: the read-ahead buffer, the stream's own position and the size taken at open.
  using TStream::Seek;
  std::int32_t Read(void* Buffer, std::int32_t Count) final;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) final;
  std::int64_t GetSize() final { return FSize; }

  std::int32_t Write(const void* Buffer, std::int32_t Count) override;
  void SetSize(std::int64_t NewSize) override;

private:
  // Drop the read-ahead and put the handle at the stream's position, before the handle is used directly.
  void SyncHandle();

  std::unique_ptr<char[]> FBuffer;
  std::int64_t FBufferStart = 0; // file offset of FBuffer[0]
  std::int64_t FBufferLength = 0;
  std::int64_t FPosition = 0;
  std::int64_t FSize = 0;
};

} // namespace tolvane
