// CodePages.h - what the program knows of the Windows ANSI code pages without asking the system: the rows of
// their table (CodePages.def), and the code page a locale name stands for.
//
// The characters themselves come from the system (sys::TCodePageTable, platform/System.h), but for UTF-8;
// decoding by them is AnsiToUtf8.h.
#pragma once

#include <string_view>

namespace tolvane::codepages {

enum class TKind {
  SingleByte, // every byte is one character
  DoubleByte, // a lead byte and the byte after it make one character
  Utf8,       // UTF-8: decoded by rule, with nothing of the system
};

// Bytes First to Last; none when both are 0.
struct TByteRange {
  unsigned char First = 0, Last = 0;
};

// The kinds of row of CodePages.def, whose comment says what each field is.
struct TCodePage {
  int Number;
  TKind Kind;
  std::string_view Script;
  TByteRange Lead[2]; // where the lead bytes of a double-byte code page lie
  std::string_view Converter, Charsets, Locale;
};
struct TScript {
  std::string_view Code;
  int CodePage;
  std::string_view Name;
};
struct TLanguage {
  std::string_view Code, Script, Name;
};
struct TLatin {
  std::string_view Language;
  int CodePage;
  std::string_view Letters;
};
struct TTerritory {
  std::string_view Who, Territory, Script;
};
struct TModifier {
  std::string_view Name, Script;
};

// The rows of each kind, in the table's order; the table makes nothing of the kinds not defined.
inline constexpr TCodePage All[] = {
#define CODE_PAGE(Number, Kind, Script, LeadFirst, LeadLast, LeadFirst2, LeadLast2, Converter, Charsets, Locale)       \
  {Number, TKind::Kind, Script, {{LeadFirst, LeadLast}, {LeadFirst2, LeadLast2}}, Converter, Charsets, Locale},
#include "codepages/CodePages.def"
};
inline constexpr TScript Scripts[] = {
#define SCRIPT(Code, CodePage, Name) {Code, CodePage, Name},
#include "codepages/CodePages.def"
};
inline constexpr TLanguage Languages[] = {
#define LANGUAGE(Code, Script, Name) {Code, Script, Name},
#include "codepages/CodePages.def"
};
inline constexpr TLatin Latin[] = {
#define LATIN(Language, CodePage, Letters) {Language, CodePage, Letters},
#include "codepages/CodePages.def"
};
inline constexpr TTerritory Territories[] = {
#define TERRITORY(Who, Territory, Script) {Who, Territory, Script},
#include "codepages/CodePages.def"
};
inline constexpr TModifier Modifiers[] = {
#define MODIFIER(Name, Script) {Name, Script},
#include "codepages/CodePages.def"
};

// A code page's table as a system has it, asked one character at a time: what the decoder is made from
// (AnsiToUtf8.h). The program's is the system's own (sys::TCodePageTable, platform/System.h).
class TCharacterTable {
public:
  virtual ~TCharacterTable() = default;
  // False when the system cannot decode the code page.
  virtual bool Available() const = 0;
  // The UTF-16 code unit of the character that exactly Bytes encode - one byte that is not a lead byte, or a
  // lead byte and the byte after it - as the code page's Windows table gives it; -1 where that table defines
  // no such character.
  virtual int Character(std::string_view Bytes) const = 0;
};

// UTF-8, the ANSI code page of a Windows system set to "Use Unicode UTF-8 for worldwide language support", and
// of one whose locale's script no ANSI code page holds.
inline constexpr int Utf8 = 65001;

// The row of a code page; null for a code page Tolvane does not read.
constexpr const TCodePage* Find(int Number) {
  for (const TCodePage& Row : All)
    if (Row.Number == Number)
      return &Row;
  return nullptr;
}

// True for the code pages of the table whose characters come from the system's tables: all but UTF-8.
bool IsAnsi(int CodePage);

// True when Byte starts a two-byte character in CodePage, by the lead-byte ranges of its row (those of the
// Windows tables). No byte of a code page of another kind is.
bool IsLeadByte(int CodePage, unsigned char Byte);

// The code page Windows gives a language (a code of the table, in small letters) written in a script (an ISO
// 15924 code, "Latn"): in Latin script, the language's own if the table gives it one, else 1252; in any other
// script, the script's, whatever the language; UTF-8 for a script no ANSI code page holds.
int OfLanguage(std::string_view Language, std::string_view Script);

// The Windows ANSI code page of a locale name, as Windows gives it to the locale's language and script.
// Accepted forms: language[_territory][.charset][@modifier] ("ru_RU.UTF-8", "sr_RS@latin") and BCP 47 tags
// ("ru-RU", "sr-Latn-RS"); extension and private-use subtags ("-u-...", "-x-...") never count. Case does not
// matter.
// - A charset part naming a code page of the table ("CP1251", "WINDOWS-1251", "SJIS", "CP65001") is taken as
//   given. Any other ("UTF-8") names the terminal's encoding and does not count.
// - Otherwise the language and its script decide. The script is the one the modifier or the script subtag
//   names, else the one the territory uses for the language, else the language's usual one (Latin for a
//   language the table does not name, "C" and "POSIX" included).
// - Latin script gives the code page of the language in Latin script: 1252 unless the table says otherwise.
//   Any other script gives its code page, whatever the language; one that no ANSI code page holds, UTF-8.
int OfLocale(std::string_view LocaleName);

} // namespace tolvane::codepages
