// CodePages.h - what the program knows of the Windows ANSI code pages without asking the system.
//
// The same on every build, read from the table of code pages (CodePageTable.h): which code pages are
// double-byte and where their lead bytes lie, and which code page a locale name stands for. The characters
// themselves come from the system (System.h).
#pragma once

#include <string_view>

namespace tolvane::sys {

// UTF-8, the ANSI code page of a Windows system set to "Use Unicode UTF-8 for worldwide language support".
// Decoding it needs nothing of the system (fieldtext/AnsiToUtf8.h).
inline constexpr int Utf8CodePage = 65001;

// True for the code pages of the table whose characters come from the system's tables: all but UTF-8.
bool IsAnsiCodePage(int CodePage);

// True for the double-byte code pages of the table.
bool IsDoubleByteCodePage(int CodePage);

// True when Byte starts a two-byte character in CodePage, by the lead-byte ranges of its row (those of the
// Windows tables). No byte of a single-byte code page is.
bool IsLeadByte(int CodePage, unsigned char Byte);

// The Windows ANSI code page of a locale name, as Windows gives it to the locale's language and script.
// Accepted forms: language[_territory][.charset][@modifier] ("ru_RU.UTF-8", "sr_RS@latin") and BCP 47 tags
// ("ru-RU", "sr-Latn-RS"); extension and private-use subtags ("-u-...", "-x-...") never count.
// - A charset part naming a Windows ANSI code page or UTF-8 by number ("CP1251", "CP65001") is taken as given.
// - Otherwise the language and its script decide. The script is the one the modifier (@latin, @cyrillic,
//   @devanagari, @iqtelif) or the script subtag names, else the one the territory uses for the language
//   (Chinese of Taiwan, Hong Kong and Macao is in traditional characters), else the language's usual one.
// - Latin script gives 1252, except for the languages Windows gives 1250, 1254, 1257 or 1258; each other
//   script gives the one code page Windows has for it (Cyrillic 1251, Arabic 1256, ...), whatever the
//   language; a script no ANSI code page holds (Devanagari, Georgian, ...) gives UTF-8, 65001. The code
//   pages' scripts and languages are columns of the table.
// Anything unknown, "C" and "POSIX" included, is a language in Latin script: 1252.
int CodePageOfLocale(std::string_view LocaleName);

} // namespace tolvane::sys
