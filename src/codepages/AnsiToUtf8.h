// AnsiToUtf8.h - stored texts in the system's ANSI code page to UTF-8.
//
// One decoding rule on every system, so that one database gives one feed everywhere:
//  - a character that the code page's Windows table defines decodes as that table says (in the single-byte
//    code pages, every one of the 256 bytes is such a character);
//  - in a double-byte code page, a lead byte followed by a byte that completes no character gives one
//    U+FFFD for both; when that byte is ASCII, or the text ends after the lead byte, U+FFFD stands for the
//    lead byte alone and the ASCII byte is decoded by itself, so no ASCII byte is ever swallowed;
//  - any other byte that starts no character gives U+FFFD.
// This is how the double-byte decoders of the WHATWG Encoding Standard handle errors. Code page 65001, which a
// Windows system set to "Use Unicode UTF-8" has as its ANSI code page, is UTF-8 itself: a valid sequence is
// its character, and each maximal part of a sequence that cannot be completed gives one U+FFFD (the WHATWG
// UTF-8 decoder's rule, utf::DecodeUtf8), so a name cut in the middle of a character still decodes to valid
// UTF-8. The result is always valid UTF-8, never longer than three bytes per stored byte. The characters of
// the other code pages are read from the code page's table once, when the decoder is made; decoding is then a
// lookup in tables.
#pragma once

#include "codepages/CodePages.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

class TAnsiToUtf8 {
public:
  // The UTF-8 form of one character: one to three bytes, and their count.
  struct TCharacter {
    char Bytes[3];
    std::uint8_t Length;
  };
  // A short text, up to seven bytes, copied whole as eight: what a single byte becomes.
  struct TShortText {
    char Bytes[7];
    std::uint8_t Length;
  };
  using TSingleTexts = std::array<TShortText, 256>;

  // Reads the code page's characters from Table, the system's table of it (65001 needs none, and Table is not
  // asked). Raises EEncodingError when the table is not available.
  TAnsiToUtf8(int CodePage, const codepages::TCharacterTable& Table);

  // True where a character can take more than one byte (the double-byte code pages and UTF-8): removing a byte
  // can then join the bytes around it into one character.
  bool IsMultiByte() const { return FMultiByte; }

  // The UTF-8 form of each byte that is no lead byte (U+FFFD where the code page defines none), and of each
  // lead byte U+FFFD, for a text that ends after it. In 65001 every byte from 0x80 on is such a lead byte.
  const TSingleTexts& Singles() const { return FSingle; }

  // The UTF-8 form of Text, every byte decoded (zero bytes included).
  std::string Convert(std::string_view Text) const;

  // Decode Text into Out, which has room for 3 * Text.size() + 16 bytes; returns the end of what was
  // written. Runs of plain ASCII (bytes16::Plain) are copied sixteen bytes at a time.
  char* Decode(std::string_view Text, char* Out) const { return Decode(Text, Out, FSingle, false); }

  // Decode for text that goes into XML: each single byte's text taken from Singles (up to seven bytes each),
  // texts that keep plain bytes as they are, and U+FFFE and U+FFFF, which XML 1.0 does not allow and which
  // only 65001 can hold, dropped. Out needs room for Text.size() times the longest of those texts (at least
  // 3), and 16 bytes more.
  char* DecodeForXml(std::string_view Text, char* Out, const TSingleTexts& Singles) const {
    return Decode(Text, Out, Singles, true);
  }

private:
  char* Decode(std::string_view Text, char* Out, const TSingleTexts& Singles, bool ForXml) const;
  char* DecodeUtf8(std::string_view Text, char* Out, const TSingleTexts& Singles, bool ForXml) const;

  bool FUtf8 = false;      // code page 65001
  bool FMultiByte = false; // 65001, or a double-byte code page
  TSingleTexts FSingle{};
  // Double-byte code pages: the row of each lead byte (1 + its index in FPairs / 256; 0 for other bytes),
  // and for each lead byte the characters of its 256 following bytes (Length 0 where none).
  std::array<std::uint8_t, 256> FRow{};
  std::vector<TCharacter> FPairs;
};

} // namespace tolvane
