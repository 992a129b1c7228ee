// ErrorReport.h - the program's one error handler: a failed run leaves one report and status 1.
//
// A report is "Exception <kind> in module <program> at <address>." CR LF, the message (ending in a dot
// unless it is empty), CR LF, written to standard error in one write, then CR LF in a second write. It is
// made in a buffer of its own, with no heap, so that running out of memory is reported like anything else.
#pragma once

#include "Tolvane/BufferedOutput.h"
#include "errors/Exceptions.h"

#include <cstdint>
#include <string_view>

namespace tolvane {

// The most a report's text takes: its two lines, without the empty line's CR LF that follows them.
inline constexpr std::size_t MaxReportSize = 1023;

// The most of a kind or a module name that a report too long for MaxReportSize keeps; the message has the rest
// of the room.
inline constexpr std::size_t MaxNameSize = 256;

// A report's text, at most MaxReportSize bytes.
class TReportText {
public:
  std::string_view View() const { return {FText, FSize}; }
  void Append(std::string_view Part);

private:
  char FText[MaxReportSize];
  std::size_t FSize = 0;
};

// The report text of an error raised at Offset (relative to the program's image): whole where it fits in
// MaxReportSize bytes. A longer one keeps its form (the first line's words and address, the message's end and
// its dot, both CR LFs) and loses the middle of its long parts to "...":
// - a kind or a module name longer than MaxNameSize bytes keeps MaxNameSize of them;
// - the message has the room that the first line, its dot and CR LF leave. Longer than that, it loses the bytes
//   it is over, and the three of "...", from its long part (a path; the whole message unless the error says
//   otherwise) where that part has as many; otherwise the message is cut as a whole, to the room.
// A text cut to N bytes keeps its first (N - 3) / 2 bytes, rounded down, and its last N - 3 - (N - 3) / 2, so
// that the end, which names the file of a path, has the odd byte; where a cut falls inside a UTF-8 character,
// that character goes too.
TReportText ErrorReportText(const Exception& Error, std::string_view ModuleName, std::uintptr_t Offset);

// Hand over what Out still holds, checked like any other write, and return the report text of the error to
// report: First, or the error of that hand-over when it fails.
TReportText FailureReport(const Exception& First, TBufferedOutput& Out);

// Write a report text to standard error (as the console shows it) and then CR LF; returns 1.
int WriteReport(const TReportText& Report);

// The report of the C++ exception being handled, which is none of the program's own kinds, as FailureReport
// makes those: std::bad_alloc as EOutOfMemory "Out of memory"; any other with its type's name as the kind and
// its text (what(), none for a type that has none) as the message. Address is where the handler took it over.
// To be called in a handler only.
TReportText ForeignErrorReport(TBufferedOutput& Out, const void* Address);

// Report the C++ exception being handled, which is none of the program's own kinds: ForeignErrorReport,
// written. Returns 1.
int ReportForeignError(TBufferedOutput& Out);

// Report running out of memory before anything else could be done, with no exception raised. Returns 1.
int ReportOutOfMemoryAtStart(TBufferedOutput& Out);

// Run Body under the one handler: on an error, report it on standard error and return 1; otherwise hand
// over the rest of Out, checked, and return 0. Memory for the error is held back first; where not even that
// can be had, the run ends at once with the report of running out of memory.
template <typename TBody> int RunReportingErrors(TBufferedOutput& Out, TBody Body) {
  if (!HoldMemoryForErrors())
    return ReportOutOfMemoryAtStart(Out);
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
