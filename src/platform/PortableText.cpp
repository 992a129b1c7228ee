// PortableText.cpp - command-line splitting, lexical paths and system-text trimming.
#include "platform/PortableText.h"

namespace tolvane::sys {

// Three independent text helpers that keep no state between calls and ask nothing of the system.
// The splitter scans bytes once with a quote flag, the path function keeps a stack of segments,
// and the trimmer shortens its own copy from the end.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine) {
  std::vector<std::string> Result;
  std::size_t I = 0;
  const std::size_t N = CommandLine.size();
  auto IsBlank = [](char C) { return C != '\0' && static_cast<unsigned char>(C) <= 0x20; };
  while (I < N) {
    while (I < N && IsBlank(CommandLine[I]))
      ++I;
    if (I == N)
      break;
    std::string Argument;
    bool Quoted = false;
    // Quotes may open and close inside a word, so a" "b is one argument of three characters.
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

std::string LexicalAbsolutePath(std::string_view Path, std::string_view Directory) {
  std::vector<std::string_view> Segments;
  auto Walk = [&Segments](std::string_view P) {
    while (!P.empty()) {
      const auto Slash = P.find('/');
      const std::string_view Segment = P.substr(0, Slash);
      P = Slash == std::string_view::npos ? std::string_view() : P.substr(Slash + 1);
      if (Segment.empty() || Segment == ".")
        continue;
      if (Segment == "..") {
        if (!Segments.empty())
          Segments.pop_back();
        continue;
      }
      Segments.push_back(Segment);
    }
  };
  // An absolute Path ignores Directory; otherwise "../x" against "/a/b" pushes a and b, pops b and
  // pushes x, giving "/a/x".
  if (!Path.starts_with('/'))
    Walk(Directory);
  Walk(Path);
  std::string Result;
  for (const auto Segment : Segments) {
    Result += '/';
    Result += Segment;
  }
  return Result.empty() ? "/" : Result;
}

std::string TrimSystemText(std::string Text) {
  // Blanks and dots go in any mix, so "Denied. \r\n" becomes "Denied"; the cast spares bytes from
  // 0x80 up.
  while (!Text.empty() && (static_cast<unsigned char>(Text.back()) <= 0x20 || Text.back() == '.'))
    Text.pop_back();
  return Text;
}

} // namespace tolvane::sys
