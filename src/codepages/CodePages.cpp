// CodePages.cpp - the code pages' facts from their table, and the code page of a locale name.
#include "codepages/CodePages.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace tolvane::codepages {

namespace {

std::string Lower(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return R;
}

bool EqualIgnoringCase(std::string_view A, std::string_view B) { return Lower(A) == Lower(B); }

bool AllDigits(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool AllLetters(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); });
}

// True when the blank-separated Words hold Word, in any case.
bool HasWord(std::string_view Words, std::string_view Word) {
  while (!Words.empty()) {
    const auto Blank = Words.find(' ');
    if (EqualIgnoringCase(Words.substr(0, Blank), Word))
      return true;
    Words = Blank == std::string_view::npos ? std::string_view() : Words.substr(Blank + 1);
  }
  return false;
}

// A charset part naming a code page of the table: CPnnn or WINDOWS-nnn, or one of its other names (SJIS, GBK,
// BIG5, ...). 0 when it names none; "UTF-8" is the terminal's, not the database's.
int CodePageOfCharset(std::string_view Charset) {
  for (const TCodePage& Row : All)
    if (HasWord(Row.Charsets, Charset))
      return Row.Number;
  const std::string Name = Lower(Charset);
  std::string_view Digits;
  if (Name.starts_with("cp"))
    Digits = std::string_view(Name).substr(2);
  else if (Name.starts_with("windows-"))
    Digits = std::string_view(Name).substr(8);
  if (Digits.empty() || Digits.size() > 5 || !AllDigits(Digits))
    return 0;
  const int Number = std::stoi(std::string(Digits));
  return Find(Number) != nullptr ? Number : 0;
}

// The script a modifier names ("sr_RS@latin"); empty for the other modifiers ("de_DE@euro").
std::string_view ScriptOfModifier(std::string_view Modifier) {
  for (const TModifier& Row : Modifiers)
    if (EqualIgnoringCase(Row.Name, Modifier))
      return Row.Script;
  return {};
}

// The script a language is written in where the locale name gives none and its territory changes nothing.
std::string_view UsualScript(std::string_view Language) {
  for (const TLanguage& Row : Languages)
    if (Row.Code == Language)
      return Row.Script;
  return "Latn";
}

// The locale's script: the one its name gives, else its territory's for its language, or for the languages
// of its usual script, else its language's usual one.
std::string_view ScriptOfLocale(std::string_view Language, std::string_view Script, std::string_view Territory) {
  if (!Script.empty())
    return Script;
  const std::string_view Usual = UsualScript(Language);
  for (const std::string_view Who : {Language, Usual})
    for (const TTerritory& Row : Territories)
      if (Row.Who == Who && EqualIgnoringCase(Row.Territory, Territory))
        return Row.Script;
  return Usual;
}

} // namespace

int OfLanguage(std::string_view Language, std::string_view Script) {
  if (Script == "Latn")
    for (const TLatin& Row : Latin)
      if (Row.Language == Language)
        return Row.CodePage;
  for (const TScript& Row : Scripts)
    if (Row.Code == Script)
      return Row.CodePage;
  return Utf8;
}

bool IsAnsi(int CodePage) {
  const TCodePage* Row = Find(CodePage);
  return Row != nullptr && Row->Kind != TKind::Utf8;
}

bool IsLeadByte(int CodePage, unsigned char Byte) {
  const TCodePage* Row = Find(CodePage);
  return Row != nullptr && Row->Kind == TKind::DoubleByte &&
         std::any_of(std::begin(Row->Lead), std::end(Row->Lead), [Byte](const TByteRange& Range) {
           return Range.First != 0 && Byte >= Range.First && Byte <= Range.Last;
         });
}

int OfLocale(std::string_view LocaleName) {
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
  std::string Language, Script;
  std::string_view Territory;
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
      Territory = Subtag;
      Next = Variants;
    } else {
      Next = Variants;
    }
  }
  const std::string_view Named = Script.empty() ? ScriptOfModifier(Modifier) : std::string_view(Script);
  return OfLanguage(Language, ScriptOfLocale(Language, Named, Territory));
}

} // namespace tolvane::codepages
