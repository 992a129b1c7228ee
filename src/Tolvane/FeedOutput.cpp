// FeedOutput.cpp - standard output through a 128-byte buffer, line by line.
#include "Tolvane/FeedOutput.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tolvane {

void TFeedOutput::Open() {
  switch (FSink.Open()) {
  case sys::TOutputKind::Console: FMode = TMode::Console; break;
  case sys::TOutputKind::Stream: FMode = TMode::Stream; break;
  case sys::TOutputKind::Invalid: FMode = TMode::Invalid; break;
  }
}

void TFeedOutput::Flush() {
  if (FCount > 0)
    HandOver();
  if (FInOutRes != 0)
    RaiseFailure();
}

void TFeedOutput::CommitLines(std::size_t Size) {
  if (FMode == TMode::Invalid) {
    FInOutRes = ioStdOutInvalid; // nothing can be written
  } else if (FMode == TMode::Console && FInOutRes == 0) {
    // Each line by itself, as WriteLine gives it; from a copy, as the buffer is handed over meanwhile.
    std::string_view Lines(FBuffer + FCount, Size);
    const std::string Copy(Lines);
    for (Lines = Copy; !Lines.empty() && FInOutRes == 0;) {
      const std::size_t End = std::min(Lines.find('\n'), Lines.size() - 1) + 1;
      Append(Lines.substr(0, End));
      if (FCount > 0)
        HandOver();
      Lines.remove_prefix(End);
    }
  } else if (FInOutRes == 0) {
    // A file or pipe: every whole block leaves straight from where the lines were written, the rest moves
    // to the start of the buffer. What follows a failed write is dropped, as bytes handed over are gone.
    const std::size_t End = FCount + Size;
    std::size_t Start = 0;
    for (; End - Start >= BufferSize && FInOutRes == 0; Start += BufferSize)
      FInOutRes = FSink.Write(FBuffer + Start, BufferSize);
    FCount = FInOutRes == 0 ? End - Start : 0;
    std::memmove(FBuffer, FBuffer + Start, FCount);
  }
  if (FInOutRes != 0)
    RaiseFailure();
}

void TFeedOutput::AppendFilling(std::string_view Text) {
  while (!Text.empty() && FInOutRes == 0) {
    const std::size_t Chunk = std::min(Text.size(), BufferSize - FCount);
    std::memcpy(FBuffer + FCount, Text.data(), Chunk);
    FCount += Chunk;
    Text.remove_prefix(Chunk);
    if (FCount == BufferSize)
      HandOver();
  }
}

void TFeedOutput::HandOver() {
  // Bytes handed over are gone from the buffer whether the write succeeds or not.
  const int Result = FSink.Write(FBuffer, FCount);
  FCount = 0;
  if (FInOutRes == 0)
    FInOutRes = Result;
}

void TFeedOutput::RaiseFailure() {
  const int Code = FInOutRes;
  FInOutRes = 0;
  RaiseInOutError(Code);
}

} // namespace tolvane
