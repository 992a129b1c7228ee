// CodePages.cpp - the code pages' facts from their table, the checks of TCodePageTable that need no system
// call, and the code page of a locale name.
#include "platform/CodePages.h"

#include "platform/CodePageTable.h"
#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace tolvane::sys {

namespace {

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

// True when the blank-separated Words hold Word.
bool HasWord(std::string_view Words, std::string_view Word) {
  while (!Words.empty()) {
    const auto Blank = Words.find(' ');
    if (Words.substr(0, Blank) == Word)
      return true;
    Words = Blank == std::string_view::npos ? std::string_view() : Words.substr(Blank + 1);
  }
  return false;
}

// A charset part naming a code page of the table: CPnnn or WINDOWS-nnn, or one of its other names (SJIS, GBK,
// BIG5, ...). 0 when it names none; "UTF-8" is the terminal's, not the database's.
int CodePageOfCharset(std::string_view Charset) {
  const std::string Name = Lower(Charset);
  for (const TCodePage& Row : CodePages)
    if (HasWord(Lower(Row.Charsets), Name))
      return Row.Number;
  std::string_view Digits;
  if (Name.starts_with("cp"))
    Digits = std::string_view(Name).substr(2);
  else if (Name.starts_with("windows-"))
    Digits = std::string_view(Name).substr(8);
  if (Digits.empty() || Digits.size() > 5 || !AllDigits(Digits))
    return 0;
  const int Number = std::stoi(std::string(Digits));
  return FindCodePage(Number) != nullptr ? Number : 0;
}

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

// The code page Windows gives a language in a script: for Latin script, the one that names the language, else
// 1252; for another script, the one of the script; UTF-8 for a script no code page holds.
int CodePageOfLanguageInScript(std::string_view Language, std::string_view Script) {
  if (Script == "Latn")
    for (const TCodePage& Row : CodePages)
      if (HasWord(Row.Languages, Language))
        return Row.Number;
  for (const TCodePage& Row : CodePages)
    if (Row.Script == Script)
      return Row.Number;
  return Utf8CodePage;
}

} // namespace

bool IsAnsiCodePage(int CodePage) {
  const TCodePage* Row = FindCodePage(CodePage);
  return Row != nullptr && Row->Kind != TCodePageKind::Utf8;
}

bool IsDoubleByteCodePage(int CodePage) {
  const TCodePage* Row = FindCodePage(CodePage);
  return Row != nullptr && Row->Kind == TCodePageKind::DoubleByte;
}

bool IsLeadByte(int CodePage, unsigned char Byte) {
  const TCodePage* Row = FindCodePage(CodePage);
  return Row != nullptr && Row->Kind == TCodePageKind::DoubleByte &&
         std::any_of(std::begin(Row->Lead), std::end(Row->Lead), [Byte](const TByteRange& Range) {
           return Range.First != 0 && Byte >= Range.First && Byte <= Range.Last;
         });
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
