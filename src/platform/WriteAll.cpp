// WriteAll.cpp - handing over all of a text through a system write that may take only part of it.
#include "platform/WriteAll.h"

#include "errors/Exceptions.h"

namespace tolvane::sys {

int WriteAll(const char* Data, std::size_t Size, TWriteResult (*WriteOnce)(const char*, std::size_t), void (*Wait)()) {
  while (Size > 0) {
    const TWriteResult Result = WriteOnce(Data, Size);
    if (Result.Full) {
      Wait();
      continue;
    }
    if (Result.Error != 0)
      return Result.Error;
    if (Result.Put == 0)
      return ioDeviceError;
    Data += Result.Put;
    Size -= Result.Put;
  }
  return 0;
}

int StdOutputWrite(const char* Data, std::size_t Size) {
  return WriteAll(Data, Size, StdOutputWriteOnce, WaitForStdOutput);
}

void StdErrorWrite(const char* Data, std::size_t Size) {
  static_cast<void>(WriteAll(Data, Size, StdErrorWriteOnce, WaitForStdError));
}

} // namespace tolvane::sys
