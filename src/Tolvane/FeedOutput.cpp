// FeedOutput.cpp - standard output through a 128-byte buffer, line by line.
#include "Tolvane/FeedOutput.h"

#include <algorithm>
#include <cstring>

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
