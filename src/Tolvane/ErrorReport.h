// ErrorReport.h - the program's one error handler: a failed run leaves one report and status 1.
//
// A report is "Exception <kind> in module <program> at <address>." CR LF, the message (ending in a dot
// unless it is empty), CR LF, written to standard error in one write, then CR LF in a second write.
#pragma once

#include "Tolvane/FeedOutput.h"
#include "platform/Exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::size_t MaxReportSize = 1023;

// The report text of an error raised at Offset (relative to the program's image), cut to MaxReportSize
// bytes, in the ANSI code page.
std::string ErrorReportText(const Exception& Error, std::string_view ModuleName, std::uintptr_t Offset);

// Hand over what Out still holds, checked like any other write, and return the report text of the error to
// report: First, or the error of that hand-over when it fails.
std::string FailureReport(const Exception& First, TFeedOutput& Out);

// Write a report text to standard error (converted to the OEM code page) and then CR LF; returns 1.
int WriteReport(const std::string& ReportText);

// Report the C++ exception being handled, which is none of the program's own kinds, as FailureReport and
// WriteReport do those: std::bad_alloc as EOutOfMemory "Out of memory"; any other with its type's name as
// the kind and its text (what()) as the message. Returns 1.
int ReportForeignError(TFeedOutput& Out);

// Run Body under the one handler: on an error, report it on standard error and return 1; otherwise hand
// over the rest of Out, checked, and return 0.
template <typename TBody> int RunReportingErrors(TFeedOutput& Out, TBody Body) {
  try {
    Body();
    Out.Flush();
    return 0;
  } catch (const Exception& Error) {
    return WriteReport(FailureReport(Error, Out));
  } catch (...) {
    return ReportForeignError(Out);
  }
}

} // namespace tolvane
