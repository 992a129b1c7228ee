// Exceptions.cpp - messages of the error kinds and the functions that raise them.
#include "platform/Exceptions.h"

namespace tolvane {

// Supplies the message texts and throw points of the error kinds. An I/O error keeps its numeric
// code beside the text derived from it, and each raising function records its own return address,
// which lies in its caller.
EInOutError::EInOutError(int Code, const void* Address) : Exception(InOutErrorMessage(Code), Address), FCode(Code) {}

std::string InOutErrorMessage(int Code) {
  switch (Code) {
  case 2: return "File not found";
  case 3: return "Invalid filename";
  case 4: return "Too many open files";
  case 5: return "File access denied";
  case 100: return "Read beyond end of file";
  case 101: return "Disk full";
  case 106: return "Invalid numeric input";
  // Codes 105 and 1117 of the header end here, as "I/O error 105" and "I/O error 1117".
  default: return "I/O error " + std::to_string(Code);
  }
}

// Inlined, the builtin would yield the return address of the enclosing function instead.
[[noreturn]] __attribute__((noinline)) void RaiseInOutError(int Code) {
  throw EInOutError(Code, __builtin_return_address(0));
}

[[noreturn]] __attribute__((noinline)) void RaiseFOpenError(const std::string& FileName,
                                                            const std::string& SystemText) {
  throw EFOpenError("Cannot open file \"" + FileName + "\". " + SystemText, __builtin_return_address(0));
}

[[noreturn]] __attribute__((noinline)) void RaiseEncodingError(int CodePage) {
  throw EEncodingError("Code page " + std::to_string(CodePage) + " is not available", __builtin_return_address(0));
}

} // namespace tolvane
