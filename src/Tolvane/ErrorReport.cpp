// ErrorReport.cpp - the program's one error handler.
#include "Tolvane/ErrorReport.h"

#include "codepages/Utf.h"
#include "platform/System.h"

#include <cxxabi.h> // the name of an exception's type

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace tolvane {

namespace {

constexpr std::string_view Ellipsis = "...";

// Text in at most Size bytes (at least Ellipsis.size()): whole, or its start and its end around "...", each cut
// between characters.
void AppendShortened(TReportText& Report, std::string_view Text, std::size_t Size) {
  if (Text.size() <= Size) {
    Report.Append(Text);
    return;
  }
  const std::size_t Kept = Size - Ellipsis.size();
  std::size_t Head = Kept / 2, Tail = Text.size() - (Kept - Head);
  // The program's texts are UTF-8 on Windows, and most names are on other systems.
  while (Head > 0 && utf::IsContinuation(static_cast<unsigned char>(Text[Head])))
    --Head;
  while (Tail < Text.size() && utf::IsContinuation(static_cast<unsigned char>(Text[Tail])))
    ++Tail;
  Report.Append(Text.substr(0, Head));
  Report.Append(Ellipsis);
  Report.Append(Text.substr(Tail));
}

} // namespace

void TReportText::Append(std::string_view Part) {
  const std::size_t Size = std::min(Part.size(), MaxReportSize - FSize);
  std::copy_n(Part.data(), Size, FText + FSize);
  FSize += Size;
}

TReportText ErrorReportText(const Exception& Error, std::string_view ModuleName, std::uintptr_t Offset) {
  char Address[8];
  for (int Digit = 0; Digit < 8; ++Digit)
    Address[Digit] = "0123456789ABCDEF"[(static_cast<std::uint32_t>(Offset) >> (28 - 4 * Digit)) & 0xF];
  const std::string_view Message = Error.Message();
  const std::string_view Suffix = !Message.empty() && Message.back() != '.' ? "." : "";

  // A report that fits keeps its names whole; for one that does not, the names take MaxNameSize at most.
  const std::string_view Kind = Error.ClassName();
  const std::size_t Whole = sizeof "Exception  in module  at 12345678.\r\n" - 1 + Kind.size() + ModuleName.size() +
                            Message.size() + Suffix.size() + 2;
  const std::size_t NameSize = Whole <= MaxReportSize ? MaxReportSize : MaxNameSize;

  TReportText Report;
  Report.Append("Exception ");
  AppendShortened(Report, Kind, NameSize);
  Report.Append(" in module ");
  AppendShortened(Report, ModuleName, NameSize);
  Report.Append(" at ");
  Report.Append(std::string_view(Address, sizeof Address));
  Report.Append(".\r\n");

  // The message in the room left before its suffix and CR LF: shortened in its long part where that can make
  // it fit, otherwise as a whole. Its end, which gives the suffix, stays.
  const std::size_t Room = MaxReportSize - Report.View().size() - Suffix.size() - 2;
  const std::size_t Over = Message.size() > Room ? Message.size() - Room : 0;
  const std::size_t Start = std::min(Error.LongPartStart(), Message.size());
  const std::size_t Length = std::min(Error.LongPartLength(), Message.size() - Start);
  if (Over == 0 || Length < Over + Ellipsis.size()) {
    AppendShortened(Report, Message, Room);
  } else {
    Report.Append(Message.substr(0, Start));
    AppendShortened(Report, Message.substr(Start, Length), Length - Over);
    Report.Append(Message.substr(Start + Length));
  }
  Report.Append(Suffix);
  Report.Append("\r\n");
  return Report;
}

TReportText FailureReport(const Exception& First, TBufferedOutput& Out) {
  const auto Report = [](const Exception& Error) {
    return ErrorReportText(Error, sys::ModuleFileName(), sys::ImageOffset(Error.Address()));
  };
  try {
    Out.Flush();
  } catch (const Exception& Second) { // GCOVR_EXCL_BR_LINE: Flush raises EInOutError alone, which is caught
    return Report(Second);
  }
  return Report(First);
}

int WriteReport(const TReportText& Report) {
  sys::StdErrorWriteReport(Report.View());
  sys::StdErrorWrite("\r\n", 2);
  return 1;
}

namespace {

// A C++ exception of another kind than the program's own, reported under its type's name.
class TForeignError : public Exception {
public:
  TForeignError(const std::type_info& Type, std::string Message, const void* Address)
      : Exception(std::move(Message), Address) {
    int Status = 0;
    char* Name = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
    // The demangler fails only for want of memory: the type's name as the compiler keeps it, then.
    FKind = Name != nullptr ? Name : Type.name(); // GCOVR_EXCL_BR_LINE: the demangler had memory
    std::free(Name);
  }
  const char* ClassName() const override { return FKind.c_str(); }

private:
  std::string FKind;
};

} // namespace

__attribute__((noinline)) int ReportOutOfMemoryAtStart(TBufferedOutput& Out) {
  // The address is where the run found no memory: the caller's.
  return WriteReport(FailureReport(EOutOfMemory("Out of memory", __builtin_return_address(0)), Out));
}

TReportText ForeignErrorReport(TBufferedOutput& Out, const void* Address) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    // Nothing here takes memory from the heap: the message fits in the string itself.
    return FailureReport(EOutOfMemory("Out of memory", Address), Out);
  } catch (const std::exception& Error) {
    return FailureReport(TForeignError(typeid(Error), Error.what(), Address), Out);
  } catch (...) {
    // In a handler, the exception being handled has a type.
    return FailureReport(TForeignError(*abi::__cxa_current_exception_type(), "", Address), Out);
  }
}

__attribute__((noinline)) int ReportForeignError(TBufferedOutput& Out) {
  // Where the error was raised is not known; the address is where the handler took it over.
  return WriteReport(ForeignErrorReport(Out, __builtin_return_address(0)));
}

} // namespace tolvane
