// AnsiToUtf8.cpp - stored texts in the system's ANSI code page to UTF-8.
#include "fieldtext/AnsiToUtf8.h"

#include "fieldtext/Utf8.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/System.h"

#include <cstring>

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

} // namespace

TAnsiToUtf8::TAnsiToUtf8(int CodePage) {
  const sys::TCodePageTable Table(CodePage);
  if (!Table.Available())
    RaiseEncodingError(CodePage);
  for (int Byte = 0; Byte < 256; ++Byte) {
    const char First = static_cast<char>(Byte);
    if (!sys::IsLeadByte(CodePage, static_cast<unsigned char>(Byte))) {
      const TCharacter Character = CharacterOf(Table, std::string_view(&First, 1));
      FSingle[static_cast<std::size_t>(Byte)] = Character.Length != 0 ? Character : Replacement;
      continue;
    }
    FSingle[static_cast<std::size_t>(Byte)] = Replacement;
    FRow[static_cast<std::size_t>(Byte)] = static_cast<std::uint8_t>(FPairs.size() / 256 + 1);
    for (int Second = 0; Second < 256; ++Second) {
      const char Pair[2] = {First, static_cast<char>(Second)};
      FPairs.push_back(CharacterOf(Table, std::string_view(Pair, 2)));
    }
  }
}

std::string TAnsiToUtf8::Convert(std::string_view Text) const {
  std::string Result(3 * Text.size() + 1, '\0');
  Result.resize(static_cast<std::size_t>(Decode(Text, Result.data()) - Result.data()));
  return Result;
}

char* TAnsiToUtf8::Decode(std::string_view Text, char* Out) const {
  const auto* In = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* const End = In + Text.size();
  while (In < End) {
    const unsigned char Byte = *In++;
    const TCharacter* Character = &FSingle[Byte];
    if (const unsigned Row = FRow[Byte]; Row != 0 && In < End) {
      const TCharacter& Pair = FPairs[(Row - 1) * 256 + *In];
      if (Pair.Length != 0)
        Character = &Pair;
      if (Pair.Length != 0 || *In >= 0x80)
        ++In; // the second byte belongs to the character, or to the U+FFFD of a lead byte before a non-ASCII byte
    }
    std::memcpy(Out, Character, sizeof *Character);
    Out += Character->Length;
  }
  return Out;
}

} // namespace tolvane
