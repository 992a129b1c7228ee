// AnsiToUtf8.cpp - stored texts in the system's ANSI code page to UTF-8.
#include "codepages/AnsiToUtf8.h"

#include "bytes16/Bytes16.h"
#include "codepages/Utf.h"
#include "errors/Exceptions.h"

#include <cstring>
#include <stdexcept>

namespace tolvane {

namespace {

constexpr TAnsiToUtf8::TCharacter Replacement = {{'\xEF', '\xBF', '\xBD'}, 3}; // U+FFFD

// The UTF-8 form of the table's answer for some bytes: none (Length 0) when it has no character for them. A
// surrogate unit alone is no character either: U+FFFD.
TAnsiToUtf8::TCharacter CharacterOf(const codepages::TCharacterTable& Table, std::string_view Bytes) {
  const int Unit = Table.Character(Bytes);
  TAnsiToUtf8::TCharacter Result{};
  if (Unit >= 0) {
    const auto Code = static_cast<char32_t>(Unit);
    std::string Text;
    utf::AppendUtf8(utf::IsSurrogate(Code) ? utf::Replacement : Code, Text);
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

TAnsiToUtf8::TAnsiToUtf8(int CodePage, const codepages::TCharacterTable& Table) {
  if (CodePage == codepages::Utf8) {
    FUtf8 = FMultiByte = true;
    for (int Byte = 0; Byte < 256; ++Byte)
      FSingle[static_cast<std::size_t>(Byte)] =
          Byte < 0x80 ? TShortText{{static_cast<char>(Byte)}, 1} : ShortText(Replacement);
    return;
  }
  if (!Table.Available())
    RaiseEncodingError(CodePage);
  for (int Byte = 0; Byte < 256; ++Byte) {
    const char First = static_cast<char>(Byte);
    if (!codepages::IsLeadByte(CodePage, static_cast<unsigned char>(Byte))) {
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
    const utf::TDecoded Sequence = utf::DecodeUtf8(In, End);
    if (*In < 0x80) { // ASCII: its text of Singles
      const TShortText& Single = Singles[*In];
      std::memcpy(Out, &Single, sizeof Single);
      Out += Single.Length;
    } else if (!Sequence.Valid) { // the longest start of a sequence that cannot be completed: one U+FFFD
      std::memcpy(Out, &Replacement, sizeof Replacement);
      Out += Replacement.Length;
    } else if (!(ForXml && (Sequence.Code == 0xFFFE || Sequence.Code == 0xFFFF))) {
      std::memcpy(Out, In, Sequence.Length);
      Out += Sequence.Length;
    }
    In += Sequence.Length;
  }
  return Out;
}

} // namespace tolvane
