// CommandLine.h - what Tolvane makes of its arguments: the usage line, or the feed of the database named.
//
// (How the Windows build splits its command line into arguments is the platform's: platform/CommandLine.h.)
#pragma once

#include "Tolvane/BufferedOutput.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Written when the program is started without an argument.
inline constexpr std::string_view UsageLine = "Tolvane \"name_file_DB_Vesquin.dat\"";

// Run the program on its command-line arguments (program name excluded, empty ones dropped): the usage line
// without an argument; nothing for a path that names nothing or a directory, or that cannot be examined;
// otherwise the feed of the database the first argument names, its texts decoded with CodePage
// (ConvertDatabase). Errors are raised, never caught; what the last 0 to 127 bytes need is a Flush of Out by
// the caller.
void RunCommandLine(const std::vector<std::string>& Arguments, int CodePage, TBufferedOutput& Out);

} // namespace tolvane
