// PortableText.cpp - command-line splitting, locale code pages, lexical paths and system-text trimming.
#include "platform/PortableText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace tolvane::sys {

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

namespace {

std::string Upper(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return R;
}

// A charset part naming a Windows ANSI code page: CPnnn or WINDOWS-nnn for the ANSI code pages, and the
// usual names of the East Asian ones. 0 when it names none.
int CodePageOfCharset(std::string_view Charset) {
  const std::string Name = Upper(Charset);
  if (Name == "SJIS" || Name == "SHIFT_JIS")
    return 932;
  if (Name == "GBK")
    return 936;
  if (Name == "BIG5")
    return 950;
  std::string_view Digits;
  if (Name.starts_with("CP"))
    Digits = std::string_view(Name).substr(2);
  else if (Name.starts_with("WINDOWS-"))
    Digits = std::string_view(Name).substr(8);
  else
    return 0;
  static constexpr std::array<int, 14> AnsiCodePages = {874,  932,  936,  949,  950,  1250, 1251,
                                                        1252, 1253, 1254, 1255, 1256, 1257, 1258};
  if (Digits.empty() || Digits.size() > 4 ||
      !std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; }))
    return 0;
  const int Number = std::atoi(std::string(Digits).c_str());
  return std::find(AnsiCodePages.begin(), AnsiCodePages.end(), Number) != AnsiCodePages.end() ? Number : 0;
}

struct TLanguageCodePage {
  const char* Language;
  int CodePage;
};

// The ANSI code page Windows gives each language's locales.
constexpr TLanguageCodePage LanguageCodePages[] = {
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251},
    {"cs", 1250}, {"sk", 1250}, {"pl", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"bs", 1250},
    {"ro", 1250}, {"sq", 1250}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"yi", 1255},
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257}, {"vi", 1258},
    {"th", 874},  {"ja", 932},  {"ko", 949},
};

} // namespace

int CodePageOfLocale(std::string_view LocaleName) {
  // language[_territory][.charset][@modifier]
  std::string_view Rest = LocaleName;
  if (const auto At = Rest.find('@'); At != std::string_view::npos)
    Rest = Rest.substr(0, At);
  if (const auto Dot = Rest.find('.'); Dot != std::string_view::npos) {
    if (const int CodePage = CodePageOfCharset(Rest.substr(Dot + 1)))
      return CodePage;
    Rest = Rest.substr(0, Dot);
  }
  std::string_view Language = Rest, Territory;
  if (const auto Underscore = Rest.find('_'); Underscore != std::string_view::npos) {
    Language = Rest.substr(0, Underscore);
    Territory = Rest.substr(Underscore + 1);
  }
  const std::string Lang = Upper(Language), Terr = Upper(Territory);
  if (Lang == "ZH") {
    if (Terr == "CN" || Terr == "SG")
      return 936;
    if (Terr == "TW" || Terr == "HK" || Terr == "MO")
      return 950;
    return 1252;
  }
  for (const auto& Entry : LanguageCodePages)
    if (Lang == Upper(Entry.Language))
      return Entry.CodePage;
  return 1252;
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
  while (!Text.empty() && (static_cast<unsigned char>(Text.back()) <= 0x20 || Text.back() == '.'))
    Text.pop_back();
  return Text;
}

} // namespace tolvane::sys
