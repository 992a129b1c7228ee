// CodePages.h - what the program knows of the Windows ANSI code pages without asking the system.
//
// The same on every build: which code pages are double-byte and where their lead bytes lie, and which code
// page a locale name stands for. The characters themselves come from the system (System.h).
#pragma once

#include <string_view>

namespace tolvane::sys {

// UTF-8, the ANSI code page of a Windows system set to "Use Unicode UTF-8 for worldwide language support".
// Decoding it needs nothing of the system (fieldtext/AnsiToUtf8.h).
inline constexpr int Utf8CodePage = 65001;

// True for the fourteen Windows ANSI code pages whose characters come from the system's tables: 874,
// 1250-1258, 932, 936, 949 and 950.
bool IsAnsiCodePage(int CodePage);

// True for the double-byte ANSI code pages: 932, 936, 949 and 950.
bool IsDoubleByteCodePage(int CodePage);

// True when Byte starts a two-byte character in CodePage, by the lead-byte ranges of the Windows tables
// (932: 0x81-0x9F and 0xE0-0xFC; 936, 949 and 950: 0x81-0xFE). No byte of a single-byte code page is.
bool IsLeadByte(int CodePage, unsigned char Byte);

// The Windows ANSI code page of a locale name, as Windows gives it to the locale's language and script.
// Accepted forms: language[_territory][.charset][@modifier] ("ru_RU.UTF-8", "sr_RS@latin") and BCP 47 tags
// ("ru-RU", "sr-Latn-RS"). A charset part naming a Windows ANSI code page is taken as given; otherwise the
// language decides, with the script where Windows gives the scripts of a language different code pages
// (the modifiers @latin and @cyrillic name one; Chinese of Taiwan, Hong Kong and Macao is in traditional
// characters). Anything unknown, "C" and "POSIX" included, gives 1252.
int CodePageOfLocale(std::string_view LocaleName);

} // namespace tolvane::sys
