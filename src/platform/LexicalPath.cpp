// LexicalPath.cpp - the POSIX build's absolute path of a name, made without asking the file system.
#include "platform/LexicalPath.h"

#include <vector>

namespace tolvane::sys {

// Resolves paths purely as text. Directory and then Path are walked onto one stack of segments,
// which is joined with a slash before each, so the result has no trailing slash unless it is the
// root.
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
        // At the root ".." has nothing to remove and is ignored: "/../a" gives "/a".
        if (!Segments.empty())
          Segments.pop_back();
        continue;
      }
      Segments.push_back(Segment);
    }
  };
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

std::string_view ProgramName(std::string_view ExecutablePath) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
  return ExecutablePath.empty() ? "Tolvane" : ExecutablePath.substr(ExecutablePath.rfind('/') + 1);
}

} // namespace tolvane::sys
