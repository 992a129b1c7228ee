// BufferedOutput.cpp - standard output in 128-byte blocks, and line by line on a console.
#include "Tolvane/BufferedOutput.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

// Kept out of Deliver, whose path to a file or pipe is the hot one: inlined there, its loop would cost every
// CommitLines the registers it needs.
__attribute__((noinline)) std::size_t TBufferedOutput::HandOverLines(std::size_t End, TLineEnds Ends) {
  std::size_t Start = 0;
  while (FInOutRes == 0 && Start < End) {
    const std::size_t Block = std::min(End - Start, BufferSize);
    std::size_t Stop = Start + Block; // a whole block, or all that is left
    const void* LineEnd = Ends == TLineEnds::Each ? std::memchr(FBuffer + Start, '\n', Block) : nullptr;
    if (LineEnd != nullptr)
      Stop = static_cast<std::size_t>(static_cast<const char*>(LineEnd) - FBuffer) + 1;
    else if (Block < BufferSize && Ends != TLineEnds::Last)
      break; // short of a block, and no line's end: the rest waits
    FInOutRes = FSink.Write(FBuffer + Start, Stop - Start);
    Start = Stop;
  }
  return Start;
}

// Inline: CommitLines, once per batch of lines written in place, is the hot path.
inline void TBufferedOutput::Deliver(std::size_t Size, TLineEnds Ends) {
  if (FInOutRes != 0 || FKind == sys::TOutputKind::Invalid) {
    // Nothing more of a text whose write failed, and nothing at all without an output.
    if (FInOutRes == 0)
      FInOutRes = ioStdOutInvalid;
    FCount = 0;
    return;
  }
  std::size_t Start = 0, Left = FCount + Size; // from Start on, Left bytes wait
  if (FKind == sys::TOutputKind::Console) {
    Start = HandOverLines(Left, Ends);
    Left -= Start;
  } else {
    for (; Left >= BufferSize && FInOutRes == 0; Start += BufferSize, Left -= BufferSize)
      FInOutRes = FSink.Write(FBuffer + Start, BufferSize);
  }
  // What follows a failed write is dropped, as bytes handed over are gone.
  FCount = FInOutRes == 0 ? Left : 0;
  std::memmove(FBuffer, FBuffer + Start, FCount);
}

void TBufferedOutput::Put(std::string_view Text, TLineEnds Ends) {
  if (!FOpened)
    Open();
  do {
    // copy_n, unlike memcpy, is defined for an empty view whose data() is null.
    const std::size_t Piece = std::min(Text.size(), MaxLines);
    std::copy_n(Text.data(), Piece, FBuffer + FCount);
    Text.remove_prefix(Piece);
    Deliver(Piece, Text.empty() ? Ends : TLineEnds::None);
  } while (!Text.empty());
}

void TBufferedOutput::CommitLines(std::size_t Size) {
  Deliver(Size, TLineEnds::Each);
  Check();
}

void TBufferedOutput::Flush() {
  if (FCount > 0) {
    // Bytes handed over are gone from the buffer whether the write succeeds or not. No failure waits unchecked
    // before it: each line is checked as it is written, and a failure raised is cleared.
    FInOutRes = FSink.Write(FBuffer, FCount);
    FCount = 0;
  }
  Check();
}

void TBufferedOutput::RaiseFailure() {
  const int Code = FInOutRes;
  FInOutRes = 0;
  RaiseInOutError(Code);
}

} // namespace tolvane
