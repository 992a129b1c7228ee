// FeedOutput.h - standard output through a 128-byte buffer, line by line.
//
// Lines are appended to the buffer, which is handed to the sink in one write whenever it becomes full. On a
// console the buffer is also handed over at the end of every line; to a file or pipe output leaves only in
// whole 128-byte blocks, and Flush hands over the rest. After each line the result is checked: a failed
// write raises EInOutError, and what was left of the text being appended is dropped. Lines can also be
// written in place, in room kept after the buffer (ReserveLines, CommitLines): whole blocks then leave
// straight from there, which spares copying them, and the output is the same, block for block.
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

class TFeedOutput {
public:
  static constexpr std::size_t BufferSize = 128;

  explicit TFeedOutput(TOutputSink& Sink) : FSink(Sink) {}

  // Append the parts (anything a string_view is made of), joined, and CR LF; then raise EInOutError if a
  // write failed meanwhile.
  template <typename... TParts> void WriteLine(const TParts&... Parts) {
    if (FMode == TMode::Unopened)
      Open();
    if (FMode == TMode::Invalid) {
      FInOutRes = ioStdOutInvalid; // nothing can be written
    } else {
      (Append(std::string_view(Parts)), ...);
      Append(std::string_view("\r\n", 2));
      if (FMode == TMode::Console && FCount > 0)
        HandOver();
    }
    if (FInOutRes != 0)
      RaiseFailure();
  }

  // Lines written in place, without a copy: ReserveLines gives room for MaxLines bytes after what the buffer
  // holds; the caller writes whole lines there, each ending in CR LF, and CommitLines takes their length and
  // appends them as WriteLine would one by one - a file or pipe gets whole 128-byte blocks, a console each
  // line as it ends - then raises EInOutError if a write failed meanwhile.
  static constexpr std::size_t MaxLines = 8192;
  char* ReserveLines() {
    if (FMode == TMode::Unopened)
      Open();
    return FBuffer + FCount;
  }
  void CommitLines(std::size_t Size);

  // Hand over whatever the buffer holds, and check the result like any other write.
  void Flush();

private:
  enum class TMode { Unopened, Console, Stream, Invalid };

  // The common case inline: the text fits without filling the buffer.
  void Append(std::string_view Text) {
    if (Text.size() < BufferSize - FCount && FInOutRes == 0) {
      // copy_n, unlike memcpy, is defined for an empty view whose data() is null.
      std::copy_n(Text.data(), Text.size(), FBuffer + FCount);
      FCount += Text.size();
    } else {
      AppendFilling(Text);
    }
  }
  void AppendFilling(std::string_view Text);
  void Open();
  void HandOver();
  [[noreturn]] void RaiseFailure();

  TOutputSink& FSink;
  TMode FMode = TMode::Unopened;
  int FInOutRes = 0;      // I/O result of the writes since the last check
  std::size_t FCount = 0; // the bytes the buffer holds; fewer than BufferSize between lines
  // The buffer, and room after it for lines written in place. Output leaves the buffer in whole blocks of
  // BufferSize bytes (or a line at a time), never more.
  char FBuffer[BufferSize + MaxLines];
};

} // namespace tolvane
