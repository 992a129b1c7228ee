// CodePages.cpp - the ANSI code pages' double-byte facts, the checks of TCodePageTable that need no system
// call, and the code page of a locale name.
#include "platform/CodePages.h"

#include "platform/System.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tolvane::sys {

namespace {

constexpr std::array<int, 14> AnsiCodePages = {874,  932,  936,  949,  950,  1250, 1251,
                                               1252, 1253, 1254, 1255, 1256, 1257, 1258};

std::string Lower(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return R;
}

bool AllDigits(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool AllLetters(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); });
}

// A charset part naming a Windows ANSI code page: CPnnn or WINDOWS-nnn, and the usual names of the East Asian
// ones. 0 when it names none.
int CodePageOfCharset(std::string_view Charset) {
  const std::string Name = Lower(Charset);
  if (Name == "sjis" || Name == "shift_jis")
    return 932;
  if (Name == "gbk")
    return 936;
  if (Name == "big5")
    return 950;
  std::string_view Digits;
  if (Name.starts_with("cp"))
    Digits = std::string_view(Name).substr(2);
  else if (Name.starts_with("windows-"))
    Digits = std::string_view(Name).substr(8);
  if (Digits.empty() || Digits.size() > 4 || !AllDigits(Digits))
    return 0;
  const int Number = std::stoi(std::string(Digits));
  return IsAnsiCodePage(Number) ? Number : 0;
}

struct TLanguageCodePage {
  std::string_view Language, Script; // an empty script: the language's usual one
  int CodePage;                      // 0: Windows gives the locale no ANSI code page
};

// Windows' ANSI code pages of its locales, by language and, where scripts differ, by script. Languages
// not listed (English, French, German, ...) take 1252. Windows gives Kazakh and Yiddish no ANSI code page
// of their own; they take the code page of their script. Serbian without a script is Cyrillic, as the C
// library's sr_RS and sr_ME are.
// clang-format off
constexpr TLanguageCodePage LanguageCodePages[] = {
    {"bs", "", 1250},       {"cs", "", 1250},       {"hr", "", 1250},   {"hu", "", 1250},   {"pl", "", 1250},
    {"ro", "", 1250},       {"sk", "", 1250},       {"sl", "", 1250},   {"sq", "", 1250},   {"tk", "", 1250},
    {"sr", "Latn", 1250},   {"ba", "", 1251},       {"be", "", 1251},   {"bg", "", 1251},   {"kk", "", 1251},
    {"ky", "", 1251},       {"mk", "", 1251},       {"mn", "", 1251},   {"ru", "", 1251},   {"sah", "", 1251},
    {"sr", "", 1251},       {"tg", "", 1251},       {"tt", "", 1251},   {"uk", "", 1251},   {"az", "Cyrl", 1251},
    {"bs", "Cyrl", 1251},   {"uz", "Cyrl", 1251},   {"el", "", 1253},   {"az", "", 1254},   {"tr", "", 1254},
    {"uz", "", 1254},       {"he", "", 1255},       {"yi", "", 1255},   {"ar", "", 1256},   {"fa", "", 1256},
    {"ku", "", 1256},       {"prs", "", 1256},      {"sd", "", 1256},   {"ug", "", 1256},   {"ur", "", 1256},
    {"pa", "Arab", 1256},   {"et", "", 1257},       {"lt", "", 1257},   {"lv", "", 1257},   {"vi", "", 1258},
    {"th", "", 874},        {"ja", "", 932},        {"zh", "", 936},    {"zh", "Hant", 950}, {"ko", "", 949},
    {"mn", "Mong", 0},      {"sd", "Deva", 0},      {"uz", "Arab", 0},
};
// clang-format on

// Territories whose locales of a language are written in another script than the language's usual one.
struct TTerritoryScript {
  std::string_view Language, Territory, Script;
};
constexpr TTerritoryScript TerritoryScripts[] = {
    {"zh", "tw", "Hant"}, {"zh", "hk", "Hant"}, {"zh", "mo", "Hant"},
    {"pa", "pk", "Arab"}, {"mn", "cn", "Mong"}, {"uz", "af", "Arab"},
};

// The script a C library modifier names ("sr_RS@latin"); empty for other modifiers ("de_DE@euro").
std::string_view ScriptOfModifier(std::string_view Modifier) {
  const std::string Name = Lower(Modifier);
  if (Name == "latin")
    return "Latn";
  if (Name == "cyrillic")
    return "Cyrl";
  if (Name == "devanagari")
    return "Deva";
  return {};
}

const TLanguageCodePage* Find(std::string_view Language, std::string_view Script) {
  for (const auto& Entry : LanguageCodePages)
    if (Entry.Language == Language && Entry.Script == Script)
      return &Entry;
  return nullptr;
}

} // namespace

bool IsAnsiCodePage(int CodePage) {
  return std::find(AnsiCodePages.begin(), AnsiCodePages.end(), CodePage) != AnsiCodePages.end();
}

bool IsDoubleByteCodePage(int CodePage) {
  return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950;
}

bool IsLeadByte(int CodePage, unsigned char Byte) {
  switch (CodePage) {
  case 932: return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
  case 936:
  case 949:
  case 950: return Byte >= 0x81 && Byte <= 0xFE;
  default: return false;
  }
}

int TCodePageTable::Character(std::string_view Bytes) const {
  const bool Lead = !Bytes.empty() && IsLeadByte(FCodePage, static_cast<unsigned char>(Bytes[0]));
  if (FState == nullptr || Bytes.size() != (Lead ? 2u : 1u))
    return -1;
  return SystemCharacter(Bytes, Lead);
}

int CodePageOfLocale(std::string_view LocaleName) {
  std::string_view Rest = LocaleName, Modifier;
  if (const auto At = Rest.find('@'); At != std::string_view::npos) {
    Modifier = Rest.substr(At + 1);
    Rest = Rest.substr(0, At);
  }
  if (const auto Dot = Rest.find('.'); Dot != std::string_view::npos) {
    if (const int CodePage = CodePageOfCharset(Rest.substr(Dot + 1)))
      return CodePage;
    Rest = Rest.substr(0, Dot);
  }
  // Subtags, separated by '_' or '-': the language, then a script of four letters and a territory of two
  // letters or three digits, each where present.
  std::string Language, Script, Territory;
  for (int Index = 0; !Rest.empty(); ++Index) {
    const auto End = Rest.find_first_of("_-");
    const std::string_view Subtag = Rest.substr(0, End);
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
    if (Index == 0)
      Language = Lower(Subtag);
    else if (Subtag.size() == 4 && AllLetters(Subtag) && Script.empty() && Territory.empty())
      Script = Lower(Subtag), Script[0] = static_cast<char>(std::toupper(Script[0]));
    else if ((Subtag.size() == 2 && AllLetters(Subtag)) || (Subtag.size() == 3 && AllDigits(Subtag)))
      Territory = Lower(Subtag);
  }
  if (Script.empty())
    Script = ScriptOfModifier(Modifier);
  for (const auto& Entry : TerritoryScripts)
    if (Script.empty() && Entry.Language == Language && Entry.Territory == Territory)
      Script = Entry.Script;
  const TLanguageCodePage* Entry = Find(Language, Script);
  if (Entry == nullptr)
    Entry = Find(Language, "");
  return Entry != nullptr && Entry->CodePage != 0 ? Entry->CodePage : 1252;
}

} // namespace tolvane::sys
