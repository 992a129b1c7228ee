// Exceptions.cpp - messages of the error kinds, the functions that raise them, and the memory held for them.
#include "errors/Exceptions.h"

#include <cstdlib>
#include <new>

namespace tolvane {

namespace {

void* GHeldMemory = nullptr;

// Enough for the exception object of std::bad_alloc, many times over; the report itself needs no heap.
constexpr std::size_t HeldMemorySize = 16 * 1024;

void GiveBackHeldMemory() {
  std::free(GHeldMemory);
  GHeldMemory = nullptr;
}

} // namespace

bool HoldMemoryForErrors() {
  if (GHeldMemory == nullptr)
    GHeldMemory = std::malloc(HeldMemorySize);
  if (GHeldMemory == nullptr)
    return false;
  // Every failed allocation from here on: the memory back, then the usual std::bad_alloc.
  std::set_new_handler([] {
    GiveBackHeldMemory();
    throw std::bad_alloc();
  });
  return true;
}

[[noreturn]] void RaiseOutOfMemory() {
  GiveBackHeldMemory();
  throw std::bad_alloc();
}

EInOutError::EInOutError(int Code, const void* Address) : Exception(InOutErrorMessage(Code), Address), FCode(Code) {}

EFOpenError::EFOpenError(std::string_view FileName, std::string_view SystemText, const void* Address)
    : Exception("Cannot open file \"" + std::string(FileName) + "\". " + TrimSystemText(SystemText), Address) {
  SetLongPart(sizeof "Cannot open file \"" - 1, FileName.size());
}

std::string TrimSystemText(std::string_view Text) {
  while (!Text.empty() && (static_cast<unsigned char>(Text.back()) <= 0x20 || Text.back() == '.'))
    Text.remove_suffix(1);
  return std::string(Text);
}

std::string InOutErrorMessage(int Code) {
  switch (Code) {
  case 2: return "File not found";
  case 3: return "Invalid filename";
  case 4: return "Too many open files";
  case 5: return "File access denied";
  case 100: return "Read beyond end of file";
  case 101: return "Disk full";
  case 106: return "Invalid numeric input";
  default: return "I/O error " + std::to_string(Code);
  }
}

[[noreturn]] __attribute__((noinline)) void RaiseInOutError(int Code) {
  throw EInOutError(Code, __builtin_return_address(0));
}

[[noreturn]] __attribute__((noinline)) void RaiseFOpenError(std::string_view FileName, std::string_view SystemText) {
  throw EFOpenError(FileName, SystemText, __builtin_return_address(0));
}

[[noreturn]] __attribute__((noinline)) void RaiseEncodingError(int CodePage) {
  throw EEncodingError("Code page " + std::to_string(CodePage) + " is not available", __builtin_return_address(0));
}

} // namespace tolvane
