// FieldText.cpp - replace-all, cleaning and the extension rule.
#include "fieldtext/FieldText.h"

#include "bytes16/Bytes16.h"

#include <bit>
#include <cstring>

namespace tolvane {

std::string ReplaceAll(std::string_view S, std::string_view Find, std::string_view Replacement) {
  if (Find.empty())
    return std::string(S);
  std::string Result;
  for (;;) {
    const auto At = S.find(Find);
    if (At == std::string_view::npos)
      break;
    Result.append(S.substr(0, At)).append(Replacement);
    S.remove_prefix(At + Find.size());
  }
  return Result.append(S);
}

std::string CleanField(std::string_view S) {
  std::string Result(S.size(), '\0');
  Result.resize(static_cast<std::size_t>(CleanField(S, Result.data()) - Result.data()));
  return Result;
}

char* CleanField(std::string_view S, char* Out) {
  // The six replacements - '"' and '\'' by a blank, then LF, CR, '<' and '>' by nothing - each look for a
  // single byte that no earlier step puts in, so applying them one after the other equals this single pass.
  // Runs of sixteen bytes that hold none of them are copied as they are.
  for (std::size_t At = 0; At < S.size();) {
    if (S.size() - At >= 16 && bytes16::Clean(S.data() + At)) {
      std::memcpy(Out, S.data() + At, 16);
      Out += 16;
      At += 16;
      continue;
    }
    switch (const char C = S[At++]) {
    case '"':
    case '\'': *Out++ = ' '; break;
    case '\n':
    case '\r':
    case '<':
    case '>': break;
    default: *Out++ = C;
    }
  }
  return Out;
}

std::string_view Extension(std::string_view Name) {
  // In UTF-8 every byte of a non-ASCII character is 0x80 or above, so a byte that is a dot, a backslash or
  // a colon always is that character. Removing the dots from ".ext" leaves what follows the last dot. The
  // last delimiter is looked for sixteen bytes at a time from the end, then byte by byte at the start.
  const auto Cut = [Name](std::size_t At) { return Name[At] == '.' ? Name.substr(At + 1) : std::string_view(); };
  std::size_t End = Name.size();
  for (; End >= 16; End -= 16)
    if (const unsigned Found = bytes16::Delimiters(Name.data() + End - 16); Found != 0)
      return Cut(End - 16 + static_cast<std::size_t>(std::bit_width(Found) - 1));
  if (Name.size() >= 16) {
    // The first End bytes: the sixteen at the start, whose bytes from End on were looked at already.
    const unsigned Found = bytes16::Delimiters(Name.data());
    return Found != 0 ? Cut(static_cast<std::size_t>(std::bit_width(Found) - 1)) : std::string_view();
  }
  for (std::size_t I = End; I-- > 0;) {
    const char C = Name[I];
    if (C == '.')
      return Name.substr(I + 1);
    if (C == '\\' || C == ':')
      break;
  }
  return {};
}

} // namespace tolvane
