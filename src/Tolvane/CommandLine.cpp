// CommandLine.cpp - what Tolvane makes of its arguments.
#include "Tolvane/CommandLine.h"

#include "Tolvane/Converter.h"
#include "platform/System.h"

namespace tolvane {

void RunCommandLine(const std::vector<std::string>& Arguments, int CodePage, TBufferedOutput& Out) {
  if (Arguments.empty()) {
    Out.WriteLine(UsageLine);
    return;
  }
  // Only the first argument counts. A path to no file ends the run with no output and status 0, so that an
  // index of a database that is not there yet stays empty rather than failing.
  const std::string& Path = Arguments.front();
  if (sys::IsExistingNonDirectory(Path))
    ConvertDatabase(Path, CodePage, Out);
}

} // namespace tolvane
