// Exceptions.h - the error kinds of the program.
//
// An error is an exception carrying its kind (the class name), a message and the code address at which it was
// raised. Errors are raised by the layers that meet the system - the file, the output, the code page - and by
// the conversion loop when a record cannot be read whole; they are caught once, by the top-level report.
#pragma once

#include <string>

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

private:
  std::string FMessage;
  const void* FAddress;
};

// A file could not be opened.
class EFOpenError : public Exception {
public:
  using Exception::Exception;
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

// The message of an I/O result: "File not found" for 2, ..., "I/O error %d" for codes without a text.
std::string InOutErrorMessage(int Code);

// Raise an error; the address recorded is the caller's (these functions are never inlined).
[[noreturn]] void RaiseInOutError(int Code);
[[noreturn]] void RaiseFOpenError(const std::string& FileName, const std::string& SystemText);
[[noreturn]] void RaiseEncodingError(int CodePage);

} // namespace tolvane
