// FieldPreparer.cpp - a stored field text turned into the text written into the feed.
#include "fieldtext/FieldPreparer.h"

#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

// Sixteen bytes at a time, as the compiler's vector extension (SSE2 on x86-64, NEON on ARM).
using TBytes16 = unsigned char __attribute__((vector_size(16)));

// True when all sixteen bytes of Bytes are plain: printable ASCII but for the double quote, ampersand,
// apostrophe, '<' and '>', which every cleaning, decoding and escaping rule leaves as it is on the ANSI
// code pages.
bool PlainBlock(const char* Bytes) {
  TBytes16 V;
  std::memcpy(&V, Bytes, sizeof V);
  const auto NotPlain = (V < 0x20) | (V >= 0x7F) | (V == '"') | (V == '&') | (V == '\'') | (V == '<') | (V == '>');
  std::uint64_t Halves[2];
  std::memcpy(Halves, &NotPlain, sizeof Halves);
  return (Halves[0] | Halves[1]) == 0;
}

} // namespace

TFieldPreparer::TFieldPreparer(int CodePage) : FConverter(CodePage) {
  if (FConverter.IsDoubleByte())
    return;
  // On a single-byte code page cleaning, decoding and XML escaping each map one byte to a text of its own,
  // so the whole preparation of a byte is looked up in a table built from the three rules themselves.
  FByTable = true;
  for (int Byte = 0; Byte < 256; ++Byte) {
    const std::string Text = XmlText(FConverter.Convert(CleanField(std::string(1, static_cast<char>(Byte)))));
    TEntry& Entry = FTable[static_cast<std::size_t>(Byte)];
    if (Text.size() > sizeof Entry.Bytes) {
      FByTable = false; // no table of the ANSI code pages does this; the general way below still serves
      return;
    }
    std::memcpy(Entry.Bytes, Text.data(), Text.size());
    Entry.Length = static_cast<std::uint8_t>(Text.size());
  }
  // Plain bytes can then be copied sixteen at a time, if this code page leaves them as they are (all do).
  FPlainAsciiIsItself = true;
  for (int Byte = 0; Byte < 256; ++Byte) {
    const TEntry& Entry = FTable[static_cast<std::size_t>(Byte)];
    const std::string Block(16, static_cast<char>(Byte));
    if (PlainBlock(Block.data()) && !(Entry.Length == 1 && Entry.Bytes[0] == Block[0]))
      FPlainAsciiIsItself = false;
  }
}

void TFieldPreparer::Prepare(std::string_view Stored, std::string& Out) const {
  if (!FByTable) {
    Out = XmlText(FConverter.Convert(CleanField(Stored)));
    return;
  }
  // Runs of plain bytes are copied sixteen at a time. Any other byte's entry is copied whole (8 bytes, one
  // move) and the write point advances by its length. A stored text has at most 255 bytes, so one turn of
  // the outer loop does it; longer texts are taken in parts.
  constexpr std::size_t Part = 255;
  char Buffer[Part * sizeof(TEntry) + sizeof(TEntry)];
  Out.clear();
  for (std::size_t Start = 0; Start < Stored.size(); Start += Part) {
    const std::string_view Bytes = Stored.substr(Start, Part);
    const char* In = Bytes.data();
    const char* const End = In + Bytes.size();
    char* Put = Buffer;
    while (In < End) {
      if (End - In >= 16 && FPlainAsciiIsItself && PlainBlock(In)) {
        std::memcpy(Put, In, 16);
        Put += 16;
        In += 16;
        continue;
      }
      const std::size_t Run = std::min<std::size_t>(16, static_cast<std::size_t>(End - In));
      for (const char* const RunEnd = In + Run; In < RunEnd; ++In) {
        const TEntry& Entry = FTable[static_cast<unsigned char>(*In)];
        std::memcpy(Put, &Entry, sizeof Entry);
        Put += Entry.Length;
      }
    }
    Out.append(Buffer, static_cast<std::size_t>(Put - Buffer));
  }
}

} // namespace tolvane
