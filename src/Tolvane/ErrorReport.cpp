// ErrorReport.cpp - the program's one error handler.
#include "Tolvane/ErrorReport.h"

#include "platform/System.h"

#include <cxxabi.h> // the name of an exception's type

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace tolvane {

std::string ErrorReportText(const Exception& Error, std::string_view ModuleName, std::uintptr_t Offset) {
  char Address[16];
  std::snprintf(Address, sizeof Address, "%08X", static_cast<unsigned>(Offset));
  const std::string& Message = Error.Message();
  std::string Text = "Exception ";
  Text.append(Error.ClassName())
      .append(" in module ")
      .append(ModuleName)
      .append(" at ")
      .append(Address)
      .append(".\r\n")
      .append(Message)
      .append(!Message.empty() && Message.back() != '.' ? "." : "")
      .append("\r\n");
  if (Text.size() > MaxReportSize)
    Text.resize(MaxReportSize);
  return Text;
}

std::string FailureReport(const Exception& First, TFeedOutput& Out) {
  const auto Report = [](const Exception& Error) {
    return ErrorReportText(Error, sys::ModuleFileName(), sys::ImageOffset(Error.Address()));
  };
  try {
    Out.Flush();
  } catch (const Exception& Second) {
    return Report(Second);
  }
  return Report(First);
}

int WriteReport(const std::string& ReportText) {
  const std::string Text = sys::ErrorOutputText(ReportText);
  sys::StdErrorWrite(Text.data(), Text.size());
  sys::StdErrorWrite("\r\n", 2);
  return 1;
}

namespace {

// A C++ exception of another kind than the program's own, reported under its type's name.
class TForeignError : public Exception {
public:
  TForeignError(const std::type_info* Type, std::string Message, const void* Address)
      : Exception(std::move(Message), Address) {
    int Status = 0;
    char* Name = Type != nullptr ? abi::__cxa_demangle(Type->name(), nullptr, nullptr, &Status) : nullptr;
    FKind = Name != nullptr ? Name : Type != nullptr ? Type->name() : "Exception";
    std::free(Name);
  }
  const char* ClassName() const override { return FKind.c_str(); }

private:
  std::string FKind;
};

} // namespace

__attribute__((noinline)) int ReportForeignError(TFeedOutput& Out) {
  // Where the error was raised is not known; the address is where the handler took it over.
  const void* Address = __builtin_return_address(0);
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return WriteReport(FailureReport(EOutOfMemory("Out of memory", Address), Out));
  } catch (const std::exception& Error) {
    return WriteReport(FailureReport(TForeignError(&typeid(Error), Error.what(), Address), Out));
  } catch (...) {
    return WriteReport(FailureReport(TForeignError(abi::__cxa_current_exception_type(), "", Address), Out));
  }
}

} // namespace tolvane
