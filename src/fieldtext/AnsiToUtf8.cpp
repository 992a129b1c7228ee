// AnsiToUtf8.cpp - stored texts in the system's ANSI code page to UTF-8.
#include "fieldtext/AnsiToUtf8.h"

#include "errors/Exceptions.h"
#include "fieldtext/Bytes16.h"
#include "fieldtext/Utf8.h"
#include "platform/CodePages.h"
#include "platform/System.h"

#include <cstring>
#include <stdexcept>

namespace tolvane {

namespace {

constexpr TAnsiToUtf8::TCharacter Replacement = {{'\xEF', '\xBF', '\xBD'}, 3}; // U+FFFD

// The UTF-8 form of the system's answer for some bytes: none (Length 0) when it has no character for them.
TAnsiToUtf8::TCharacter CharacterOf(const sys::TCodePageTable& Table, std::string_view Bytes) {
  const int Unit = Table.Character(Bytes);
  TAnsiToUtf8::TCharacter Result{};
  if (Unit >= 0) {
    const std::string Text = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(Unit)));
    std::memcpy(Result.Bytes, Text.data(), Text.size());
    Result.Length = static_cast<std::uint8_t>(Text.size());
  }
  return Result;
}

TAnsiToUtf8::TShortText ShortText(const TAnsiToUtf8::TCharacter& Character) {
  TAnsiToUtf8::TShortText Result{};
  std::memcpy(Result.Bytes, Character.Bytes, Character.Length);
  Result.Length = Character.Length;
  return Result;
}

} // namespace

TAnsiToUtf8::TAnsiToUtf8(int CodePage) {
  if (CodePage == sys::Utf8CodePage) {
    FUtf8 = FMultiByte = true;
    for (int Byte = 0; Byte < 256; ++Byte)
      FSingle[static_cast<std::size_t>(Byte)] =
          Byte < 0x80 ? TShortText{{static_cast<char>(Byte)}, 1} : ShortText(Replacement);
    return;
  }
  const sys::TCodePageTable Table(CodePage);
  if (!Table.Available())
    RaiseEncodingError(CodePage);
  for (int Byte = 0; Byte < 256; ++Byte) {
    const char First = static_cast<char>(Byte);
    if (!sys::IsLeadByte(CodePage, static_cast<unsigned char>(Byte))) {
      const TCharacter Character = CharacterOf(Table, std::string_view(&First, 1));
      FSingle[static_cast<std::size_t>(Byte)] = ShortText(Character.Length != 0 ? Character : Replacement);
      continue;
    }
    FSingle[static_cast<std::size_t>(Byte)] = ShortText(Replacement);
    FRow[static_cast<std::size_t>(Byte)] = static_cast<std::uint8_t>(FPairs.size() / 256 + 1);
    for (int Second = 0; Second < 256; ++Second) {
      const char Pair[2] = {First, static_cast<char>(Second)};
      FPairs.push_back(CharacterOf(Table, std::string_view(Pair, 2)));
    }
  }
  FMultiByte = !FPairs.empty();
  // Plain bytes are copied sixteen at a time as they are; every ANSI code page's table says they are.
  for (int Byte = 0x20; Byte < 0x7F; ++Byte)
    if (FSingle[static_cast<std::size_t>(Byte)].Length != 1 || FSingle[static_cast<std::size_t>(Byte)].Bytes[0] != Byte)
      throw std::logic_error("code page " + std::to_string(CodePage) + " does not map ASCII to itself");
}

std::string TAnsiToUtf8::Convert(std::string_view Text) const {
  std::string Result(3 * Text.size() + 16, '\0');
  Result.resize(static_cast<std::size_t>(Decode(Text, Result.data()) - Result.data()));
  return Result;
}

char* TAnsiToUtf8::Decode(std::string_view Text, char* Out, const TSingleTexts& Singles, bool ForXml) const {
  if (FUtf8)
    return DecodeUtf8(Text, Out, Singles, ForXml);
  const char* In = Text.data();
  const char* const End = In + Text.size();
  while (In < End) {
    if (End - In >= 16 && bytes16::Plain(In)) {
      std::memcpy(Out, In, 16);
      Out += 16;
      In += 16;
      continue;
    }
    const auto Byte = static_cast<unsigned char>(*In++);
    if (const unsigned Row = FRow[Byte]; Row != 0 && In < End) {
      const auto Second = static_cast<unsigned char>(*In);
      const TCharacter& Pair = FPairs[(Row - 1) * 256 + Second];
      // The second byte belongs to the character, or to the U+FFFD of a lead byte before a non-ASCII byte.
      if (Pair.Length != 0 || Second >= 0x80)
        ++In;
      const TCharacter& Character = Pair.Length != 0 ? Pair : Replacement;
      std::memcpy(Out, &Character, sizeof Character);
      Out += Character.Length;
      continue;
    }
    const TShortText& Single = Singles[Byte];
    std::memcpy(Out, &Single, sizeof Single);
    Out += Single.Length;
  }
  return Out;
}

char* TAnsiToUtf8::DecodeUtf8(std::string_view Text, char* Out, const TSingleTexts& Singles, bool ForXml) const {
  const auto* In = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* const End = In + Text.size();
  while (In < End) {
    if (End - In >= 16 && bytes16::Plain(reinterpret_cast<const char*>(In))) {
      std::memcpy(Out, In, 16);
      Out += 16;
      In += 16;
      continue;
    }
    const unsigned Lead = *In;
    // The length of the sequence a lead byte starts, and the range of its second byte, which excludes the
    // overlong forms, the surrogates (after 0xED) and what lies beyond U+10FFFF (after 0xF4).
    const int Length = Lead >= 0xC2 && Lead <= 0xDF   ? 2
                       : Lead >= 0xE0 && Lead <= 0xEF ? 3
                       : Lead >= 0xF0 && Lead <= 0xF4 ? 4
                                                      : 1;
    if (Length == 1) { // ASCII, or a byte that starts no sequence
      const TShortText& Single = Singles[Lead];
      std::memcpy(Out, &Single, sizeof Single);
      Out += Single.Length;
      ++In;
      continue;
    }
    const unsigned Lowest = Lead == 0xE0 ? 0xA0 : Lead == 0xF0 ? 0x90 : 0x80;
    const unsigned Highest = Lead == 0xED ? 0x9F : Lead == 0xF4 ? 0x8F : 0xBF;
    int Taken = 1;
    while (Taken < Length && In + Taken < End &&
           (Taken == 1 ? In[1] >= Lowest && In[1] <= Highest : (In[Taken] & 0xC0) == 0x80))
      ++Taken;
    if (Taken < Length) { // the longest start of a sequence that cannot be completed: one U+FFFD
      std::memcpy(Out, &Replacement, sizeof Replacement);
      Out += Replacement.Length;
    } else if (!(ForXml && Lead == 0xEF && In[1] == 0xBF && (In[2] & 0xFE) == 0xBE)) { // U+FFFE, U+FFFF
      std::memcpy(Out, In, static_cast<std::size_t>(Length));
      Out += Length;
    }
    In += Taken;
  }
  return Out;
}

} // namespace tolvane
