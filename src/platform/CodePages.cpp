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

// A charset part naming a code page: CPnnn or WINDOWS-nnn for a Windows ANSI code page or UTF-8 (65001), and
// the usual names of the East Asian ones. 0 when it names none; "UTF-8" is the terminal's, not the database's.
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
  if (Digits.empty() || Digits.size() > 5 || !AllDigits(Digits))
    return 0;
  const int Number = std::stoi(std::string(Digits));
  return IsAnsiCodePage(Number) || Number == Utf8CodePage ? Number : 0;
}

// The scripts Windows gives an ANSI code page, with it. Every other script gives UTF-8.
struct TScriptCodePage {
  std::string_view Script;
  int CodePage;
};
constexpr TScriptCodePage ScriptCodePages[] = {
    {"Latn", 1252}, {"Cyrl", 1251}, {"Grek", 1253}, {"Hebr", 1255}, {"Arab", 1256},
    {"Thai", 874},  {"Jpan", 932},  {"Hans", 936},  {"Kore", 949},  {"Hant", 950},
};

// The languages in Latin script that Windows gives another code page than 1252.
struct TLanguageCodePage {
  std::string_view Language;
  int CodePage;
};
// clang-format off
constexpr TLanguageCodePage LatinCodePages[] = {
    {"bs", 1250}, {"cs", 1250}, {"hr", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"sk", 1250},
    {"sl", 1250}, {"sq", 1250}, {"sr", 1250}, {"tk", 1250},
    {"az", 1254}, {"tr", 1254}, {"uz", 1254},
    {"et", 1257}, {"lt", 1257}, {"lv", 1257},
    {"vi", 1258},
};
// clang-format on

// The script each language is written in when its locale name gives none, for the languages of the C
// library's locales and of Windows' that are not written in Latin script; every other language is. Kurdish
// is in Arabic script, as Windows' Kurdish is (the C library's Central Kurdish is ckb); Serbian in Cyrillic,
// as the C library's sr_RS and sr_ME are.
struct TLanguageScript {
  std::string_view Language, Script;
};
// clang-format off
constexpr TLanguageScript UsualScripts[] = {
    {"ab", "Cyrl"}, {"ba", "Cyrl"}, {"be", "Cyrl"}, {"bg", "Cyrl"}, {"ce", "Cyrl"}, {"cv", "Cyrl"},
    {"kk", "Cyrl"}, {"ky", "Cyrl"}, {"mhr", "Cyrl"}, {"mk", "Cyrl"}, {"mn", "Cyrl"}, {"os", "Cyrl"},
    {"ru", "Cyrl"}, {"sah", "Cyrl"}, {"sr", "Cyrl"}, {"tg", "Cyrl"}, {"tt", "Cyrl"}, {"uk", "Cyrl"},
    {"el", "Grek"},
    {"he", "Hebr"}, {"yi", "Hebr"},
    {"ar", "Arab"}, {"ckb", "Arab"}, {"fa", "Arab"}, {"ks", "Arab"}, {"ku", "Arab"}, {"lrc", "Arab"},
    {"mzn", "Arab"}, {"prs", "Arab"}, {"ps", "Arab"}, {"sd", "Arab"}, {"ug", "Arab"}, {"ur", "Arab"},
    {"th", "Thai"},
    {"ja", "Jpan"},
    {"zh", "Hans"}, {"cmn", "Hans"}, {"hak", "Hans"}, {"lzh", "Hans"}, {"nan", "Hans"}, {"yue", "Hant"},
    {"ko", "Kore"},
    {"anp", "Deva"}, {"bhb", "Deva"}, {"bho", "Deva"}, {"brx", "Deva"}, {"doi", "Deva"}, {"hi", "Deva"},
    {"hne", "Deva"}, {"kok", "Deva"}, {"mag", "Deva"}, {"mai", "Deva"}, {"mr", "Deva"}, {"ne", "Deva"},
    {"raj", "Deva"}, {"sa", "Deva"}, {"sat", "Deva"}, {"the", "Deva"},
    {"as", "Beng"}, {"bn", "Beng"}, {"mni", "Beng"}, {"ccp", "Cakm"}, {"gu", "Gujr"}, {"pa", "Guru"},
    {"kn", "Knda"}, {"tcy", "Knda"}, {"ml", "Mlym"}, {"or", "Orya"}, {"si", "Sinh"}, {"ta", "Taml"},
    {"te", "Telu"}, {"bo", "Tibt"}, {"dz", "Tibt"}, {"km", "Khmr"}, {"lo", "Laoo"}, {"my", "Mymr"},
    {"mnw", "Mymr"}, {"shn", "Mymr"}, {"am", "Ethi"}, {"byn", "Ethi"}, {"gez", "Ethi"}, {"ti", "Ethi"},
    {"tig", "Ethi"}, {"wal", "Ethi"}, {"hy", "Armn"}, {"ka", "Geor"}, {"chr", "Cher"}, {"dv", "Thaa"},
    {"ii", "Yiii"}, {"iu", "Cans"}, {"nqo", "Nkoo"}, {"shi", "Tfng"}, {"zgh", "Tfng"}, {"syr", "Syrc"},
    {"vai", "Vaii"},
};
// clang-format on

// Territories where a language is written in another script than its usual one.
struct TTerritoryScript {
  std::string_view Language, Territory, Script;
};
constexpr TTerritoryScript TerritoryScripts[] = {
    {"az", "ir", "Arab"}, {"ku", "tr", "Latn"}, {"mn", "cn", "Mong"}, {"pa", "pk", "Arab"}, {"uz", "af", "Arab"},
};

// The script of a Chinese language's territory: traditional characters in Taiwan, Hong Kong and Macao,
// simplified ones in mainland China and Singapore; empty elsewhere.
std::string_view ChineseScriptOfTerritory(std::string_view Territory) {
  if (Territory == "tw" || Territory == "hk" || Territory == "mo")
    return "Hant";
  if (Territory == "cn" || Territory == "sg")
    return "Hans";
  return {};
}

// The script a C library modifier names ("sr_RS@latin"; iqtelif is Tatar's Latin alphabet); empty for the
// other modifiers ("de_DE@euro").
std::string_view ScriptOfModifier(std::string_view Modifier) {
  const std::string Name = Lower(Modifier);
  if (Name == "latin" || Name == "iqtelif")
    return "Latn";
  if (Name == "cyrillic")
    return "Cyrl";
  if (Name == "devanagari")
    return "Deva";
  return {};
}

std::string_view UsualScript(std::string_view Language) {
  for (const auto& Entry : UsualScripts)
    if (Entry.Language == Language)
      return Entry.Script;
  return "Latn";
}

// The locale's script: the one its name gives, else its territory's for its language, else its language's.
std::string ScriptOfLocale(std::string_view Language, std::string_view Script, std::string_view Territory) {
  if (!Script.empty())
    return std::string(Script);
  const std::string_view Usual = UsualScript(Language);
  if (Usual == "Hans" || Usual == "Hant")
    if (const std::string_view Chinese = ChineseScriptOfTerritory(Territory); !Chinese.empty())
      return std::string(Chinese);
  for (const auto& Entry : TerritoryScripts)
    if (Entry.Language == Language && Entry.Territory == Territory)
      return std::string(Entry.Script);
  return std::string(Usual);
}

int CodePageOfLanguageInScript(std::string_view Language, std::string_view Script) {
  if (Script == "Latn")
    for (const auto& Entry : LatinCodePages)
      if (Entry.Language == Language)
        return Entry.CodePage;
  for (const auto& Entry : ScriptCodePages)
    if (Entry.Script == Script)
      return Entry.CodePage;
  return Utf8CodePage;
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
  // Subtags, separated by '_' or '-', in BCP 47's order: the language, up to three extended language subtags
  // of three letters, a script of four letters, a territory of two letters or three digits, variants. A
  // subtag of one character starts the extensions and the private use part, which say nothing of these.
  enum { ExtendedLanguage, ScriptSubtag, TerritorySubtag, Variants } Next = ExtendedLanguage;
  std::string Language, Script, Territory;
  for (int Index = 0; !Rest.empty(); ++Index) {
    const auto End = Rest.find_first_of("_-");
    const std::string_view Subtag = Rest.substr(0, End);
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
    if (Index == 0) {
      Language = Lower(Subtag);
      continue;
    }
    if (Subtag.size() == 1)
      break;
    if (Next <= ExtendedLanguage && Subtag.size() == 3 && AllLetters(Subtag))
      continue;
    if (Next <= ScriptSubtag && Subtag.size() == 4 && AllLetters(Subtag)) {
      Script = Lower(Subtag), Script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Script[0])));
      Next = TerritorySubtag;
    } else if (Next <= TerritorySubtag &&
               ((Subtag.size() == 2 && AllLetters(Subtag)) || (Subtag.size() == 3 && AllDigits(Subtag)))) {
      Territory = Lower(Subtag);
      Next = Variants;
    } else {
      Next = Variants;
    }
  }
  if (Script.empty())
    Script = ScriptOfModifier(Modifier);
  return CodePageOfLanguageInScript(Language, ScriptOfLocale(Language, Script, Territory));
}

} // namespace tolvane::sys
