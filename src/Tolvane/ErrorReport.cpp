// ErrorReport.cpp - the program's one error handler.
#include "Tolvane/ErrorReport.h"

#include "platform/System.h"

#include <cstdio>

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
  const std::string Text = sys::AnsiToOem(ReportText);
  sys::StdErrorWrite(Text.data(), Text.size());
  sys::StdErrorWrite("\r\n", 2);
  return 1;
}

} // namespace tolvane
