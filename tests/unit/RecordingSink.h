// RecordingSink.h - an output sink for tests: records each write, and fails the writes it is told to.
#pragma once

#include "Tolvane/BufferedOutput.h"

#include <map>
#include <string>
#include <vector>

namespace tolvane::test {

class TRecordingSink : public TOutputSink {
public:
  explicit TRecordingSink(sys::TOutputKind Kind = sys::TOutputKind::Stream) : FKind(Kind) {}

  sys::TOutputKind Open() override {
    ++Opened;
    return FKind;
  }
  int Write(const char* Data, std::size_t Size) override {
    const auto Call = Sizes.size();
    Sizes.push_back(Size);
    if (const auto Failure = Failures.find(Call); Failure != Failures.end())
      return Failure->second;
    Bytes.append(Data, Size);
    return 0;
  }

  int Opened = 0;
  std::vector<std::size_t> Sizes;      // each write's size, failed ones included
  std::string Bytes;                   // the bytes of the writes that succeeded
  std::map<std::size_t, int> Failures; // write number (from 0) -> the I/O result it gives

private:
  sys::TOutputKind FKind;
};

} // namespace tolvane::test
