// FieldPreparer.cpp - a stored field text turned into the text written into the feed.
#include "fieldtext/FieldPreparer.h"

#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"

#include <cstring>

namespace tolvane {

TFieldPreparer::TFieldPreparer(int CodePage) : FConverter(CodePage) {
  if (!FConverter.IsSingleByte())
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
}

void TFieldPreparer::Prepare(std::string_view Stored, std::string& Out) const {
  if (!FByTable) {
    Out = XmlText(FConverter.Convert(CleanField(Stored)));
    return;
  }
  // Each entry is copied whole (8 bytes, one move) and the write point advances by its length. A stored
  // text has at most 255 bytes, so one turn of the outer loop does it; longer texts are taken in parts.
  constexpr std::size_t Part = 255;
  char Buffer[Part * sizeof(TEntry) + sizeof(TEntry)];
  Out.clear();
  for (std::size_t Start = 0; Start < Stored.size(); Start += Part) {
    const std::string_view Bytes = Stored.substr(Start, Part);
    char* Put = Buffer;
    for (const char C : Bytes) {
      const TEntry& Entry = FTable[static_cast<unsigned char>(C)];
      std::memcpy(Put, &Entry, sizeof Entry);
      Put += Entry.Length;
    }
    Out.append(Buffer, static_cast<std::size_t>(Put - Buffer));
  }
}

} // namespace tolvane
