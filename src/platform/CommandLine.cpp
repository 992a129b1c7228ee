// CommandLine.cpp - the Windows build's rule for splitting its command line into arguments.
#include "platform/CommandLine.h"

namespace tolvane::sys {

// One pass over the bytes skips blanks, then gathers an argument until a blank outside quotes.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine) {
  std::vector<std::string> Result;
  std::size_t I = 0;
  const std::size_t N = CommandLine.size();
  // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
  auto IsBlank = [](char C) { return C != '\0' && static_cast<unsigned char>(C) <= 0x20; };
  while (I < N) {
    while (I < N && IsBlank(CommandLine[I]))
      ++I;
    if (I == N)
      break;
    std::string Argument;
    bool Quoted = false;
    // An unclosed quote makes the argument run to the end.
    for (; I < N && (Quoted || !IsBlank(CommandLine[I])); ++I) {
      if (CommandLine[I] == '"')
        Quoted = !Quoted;
      else
        Argument += CommandLine[I];
    }
    if (!Argument.empty())
      Result.push_back(std::move(Argument));
  }
  return Result;
}

} // namespace tolvane::sys
