// Exceptions.h - the error kinds of the program.
//
// An error is an exception carrying its kind (the class name), a message and the code address at which it was
// raised. Errors are raised by the layers that meet the system - the file, the output, the code page - and by
// the conversion loop when a record cannot be read whole; they are caught once, by the top-level report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

class Exception {
public:
  Exception(std::string Message, const void* Address) : FMessage(std::move(Message)), FAddress(Address) {}
  virtual ~Exception() = default;

  // The kind's name as the report shows it, e.g. "EInOutError".
  virtual const char* ClassName() const { return "Exception"; }
  const std::string& Message() const { return FMessage; }
  // Where the error was raised: the return address of the raising call.
  const void* Address() const { return FAddress; }

  // The part of the message that may be shortened when the report has no room for all of it (a file's path
  // in "Cannot open file ..."): its start and length. The whole message, unless the error says otherwise.
  std::size_t LongPartStart() const { return FLongStart; }
  std::size_t LongPartLength() const { return FLongLength; }

protected:
  void SetLongPart(std::size_t Start, std::size_t Length) { FLongStart = Start, FLongLength = Length; }

private:
  std::string FMessage;
  const void* FAddress;
  std::size_t FLongStart = 0;
  std::size_t FLongLength = std::string::npos;
};

// A file could not be opened: "Cannot open file "<path>". <system text>", the system text trimmed
// (TrimSystemText); the path is the long part.
class EFOpenError : public Exception {
public:
  EFOpenError(std::string_view FileName, std::string_view SystemText, const void* Address);
  const char* ClassName() const override { return "EFOpenError"; }
};

// A read or a write failed; Code is the I/O result (Windows numbering on every platform).
class EInOutError : public Exception {
public:
  EInOutError(int Code, const void* Address);
  const char* ClassName() const override { return "EInOutError"; }
  int Code() const { return FCode; }

private:
  int FCode;
};

// The code page of stored texts cannot be decoded on this system.
class EEncodingError : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const override { return "EEncodingError"; }
};

// Memory ran out.
class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOutOfMemory"; }
};

// I/O result codes the program itself produces.
inline constexpr int ioReadBeyondEnd = 100; // a record could not be read whole
inline constexpr int ioStdOutInvalid = 105; // standard output could not be opened
inline constexpr int ioDeviceError = 1117;  // a write took nothing and reported no error (ERROR_IO_DEVICE)

// A system's error text without its trailing blanks, control bytes and dots: the report ends the message
// with one dot of its own.
std::string TrimSystemText(std::string_view Text);

// The message of an I/O result: "File not found" for 2, ..., "I/O error %d" for codes without a text.
std::string InOutErrorMessage(int Code);

// Raise an error; the address recorded is the caller's (these functions are never inlined).
[[noreturn]] void RaiseInOutError(int Code);
[[noreturn]] void RaiseFOpenError(std::string_view FileName, std::string_view SystemText);
[[noreturn]] void RaiseEncodingError(int CodePage);
// Raise std::bad_alloc, reported as EOutOfMemory, once the memory held for errors is given back.
[[noreturn]] void RaiseOutOfMemory();

// Memory held back from the start of the run for the error once memory runs out: a failed allocation gives it
// back before std::bad_alloc is raised, so that the exception finds room even where the C++ runtime's own
// emergency memory could not be set up. False when not even this can be had; the run must then end at once,
// reporting without raising anything.
bool HoldMemoryForErrors();

} // namespace tolvane
