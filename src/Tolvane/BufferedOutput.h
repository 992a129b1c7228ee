// BufferedOutput.h - standard output in 128-byte blocks, and line by line on a console.
//
// Lines are written into the buffer, and into room kept after it. To a file or pipe output leaves only in whole
// 128-byte blocks, and Flush hands over the rest; to a console it leaves whenever 128 bytes or a line are
// complete - a line being what one WriteLine writes (line feeds inside it included), or each line written in
// place. Blocks and lines leave straight from where they were written, without a copy. After each line the
// result is checked: a failed write raises EInOutError, and what was left of the text being written is
// dropped. Lines are written by WriteLine, or in place by the caller (ReserveLines, CommitLines): one path
// hands either over, so the output is the same, block for block.
#pragma once

#include "errors/Exceptions.h"
#include "platform/System.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tolvane {

// Where the buffer's bytes go: standard output, or a recording sink in tests.
class TOutputSink {
public:
  virtual ~TOutputSink() = default;
  // The kind of output; asked once, when the first line is written.
  virtual sys::TOutputKind Open() = 0;
  // Hand over all of Data, completing short writes. Returns 0 or the I/O result code.
  virtual int Write(const char* Data, std::size_t Size) = 0;
};

class TStdOutputSink final : public TOutputSink {
public:
  sys::TOutputKind Open() override { return sys::StdOutputKind(); }
  int Write(const char* Data, std::size_t Size) override { return sys::StdOutputWrite(Data, Size); }
};

class TBufferedOutput {
public:
  static constexpr std::size_t BufferSize = 128;

  explicit TBufferedOutput(TOutputSink& Sink) : FSink(Sink) {}

  // Write the parts (anything a string_view is made of), joined, and CR LF; then raise EInOutError if a
  // write failed meanwhile.
  template <typename... TParts> void WriteLine(const TParts&... Parts) {
    (Put(std::string_view(Parts), TLineEnds::None), ...);
    Put(std::string_view("\r\n", 2), TLineEnds::Last);
    Check();
  }

  // Lines written in place: ReserveLines gives room for MaxLines bytes after what the buffer holds; the caller
  // writes whole lines there, each ending in CR LF, and CommitLines takes their length and hands them over
  // as WriteLine would, one by one; then raises EInOutError if a write failed meanwhile.
  static constexpr std::size_t MaxLines = 8192;
  char* ReserveLines() {
    if (!FOpened)
      Open();
    return FBuffer + FCount;
  }
  void CommitLines(std::size_t Size);

  // Hand over whatever the buffer holds, and check the result like any other write.
  void Flush();

private:
  void Open() {
    FKind = FSink.Open();
    FOpened = true;
  }
  // Where the text just written ends lines, for a console: nowhere (a part of a line), at its end (the end of
  // WriteLine's line), at each line feed (lines written in place).
  enum class TLineEnds { None, Last, Each };
  // Text written after what the buffer holds, in pieces that fit the room there, each delivered; Ends is the
  // last piece's.
  void Put(std::string_view Text, TLineEnds Ends);
  // Hand over what the FCount bytes the buffer held and the Size bytes written after them make complete:
  // every whole block of BufferSize bytes, and on a console also every line, as Ends says where they end; the
  // rest moves to the start of the buffer. The one path of all output, on every kind of output.
  void Deliver(std::size_t Size, TLineEnds Ends);
  // Deliver's part on a console, for the End bytes the buffer holds. Returns where what waits starts.
  std::size_t HandOverLines(std::size_t End, TLineEnds Ends);
  void Check() {
    if (FInOutRes != 0)
      RaiseFailure();
  }
  [[noreturn]] void RaiseFailure();

  TOutputSink& FSink;
  bool FOpened = false;
  sys::TOutputKind FKind = sys::TOutputKind::Invalid; // once opened
  int FInOutRes = 0;                                  // I/O result of the writes since the last check
  std::size_t FCount = 0;                             // the bytes the buffer holds; fewer than BufferSize between lines
  // The buffer, and room after it for lines written in place. Output leaves in whole blocks of BufferSize
  // bytes (or a line at a time), never more.
  char FBuffer[BufferSize + MaxLines];
};

} // namespace tolvane
