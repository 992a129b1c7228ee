// FieldPreparer.cpp - a stored field text turned into the text written into the feed.
#include "fieldtext/FieldPreparer.h"

#include "bytes16/Bytes16.h"
#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"
#include "platform/System.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tolvane {

TFieldPreparer::TFieldPreparer(int CodePage) : FConverter(CodePage, sys::TCodePageTable(CodePage)) {
  // Each byte's text is built from the rules themselves: cleaning (single-byte code pages only), decoding,
  // escaping.
  for (int Byte = 0; Byte < 256; ++Byte) {
    const std::string Stored(1, static_cast<char>(Byte));
    const auto& Single = FConverter.Singles()[static_cast<std::size_t>(Byte)];
    const std::string Text = FConverter.IsMultiByte() ? XmlText(std::string_view(Single.Bytes, Single.Length))
                                                      : XmlText(FConverter.Convert(CleanField(Stored)));
    // No rule makes a longer one: a character is at most four bytes of UTF-8, and the longest escape, "&amp;",
    // five. The check keeps the copy below inside the entry, should a rule ever change.
    if (Text.size() > sizeof FTable[0].Bytes)                                  // GCOVR_EXCL_BR_LINE: no longer one
      throw std::logic_error("a byte's feed text is longer than seven bytes"); // GCOVR_EXCL_LINE: no longer one
    auto& Entry = FTable[static_cast<std::size_t>(Byte)];
    std::memcpy(Entry.Bytes, Text.data(), Text.size());
    Entry.Length = static_cast<std::uint8_t>(Text.size());
  }
}

char* TFieldPreparer::Prepare(std::string_view Stored, char* Out, std::size_t Readable) const {
  if (FConverter.IsMultiByte()) {
    // Cleaning first: a removed byte can join a lead byte and the byte after it into one character.
    char Small[256];
    std::unique_ptr<char[]> Large;
    char* const Clean = Stored.size() <= sizeof Small ? Small : (Large.reset(new char[Stored.size()]), Large.get());
    const char* const Cleaned = CleanField(Stored, Clean);
    return FConverter.DecodeForXml(std::string_view(Clean, static_cast<std::size_t>(Cleaned - Clean)), Out, FTable);
  }
  // Single-byte code pages: runs of plain bytes sixteen at a time, any other byte by its entry, copied whole
  // (eight bytes, one move) while the write point advances by its length, the entry's last byte.
  const auto Put = [this, &Out](char Byte) {
    std::uint64_t Entry;
    std::memcpy(&Entry, &FTable[static_cast<unsigned char>(Byte)], sizeof Entry);
    std::memcpy(Out, &Entry, sizeof Entry);
    Out += Entry >> 56;
  };
  static_assert(std::endian::native == std::endian::little && offsetof(TAnsiToUtf8::TShortText, Length) == 7);
  const char* In = Stored.data();
  const char* const End = In + Stored.size();
  for (; End - In >= 16; In += 16) {
    if (bytes16::Plain(In)) {
      std::memcpy(Out, In, 16);
      Out += 16;
      continue;
    }
    for (int K = 0; K < 16; K += 4) {
      Put(In[K]);
      Put(In[K + 1]);
      Put(In[K + 2]);
      Put(In[K + 3]);
    }
  }
  static_assert(ReadPast == 16, "a piece is sixteen bytes");
  if (In < End && Readable >= Stored.size() + ReadPast) {
    // The last piece, read with the bytes after it, which do not count.
    const unsigned Piece = (1u << (End - In)) - 1;
    if ((bytes16::Bits(bytes16::NotPlain(In)) & Piece) == 0) {
      std::memcpy(Out, In, 16);
      return Out + (End - In);
    }
  }
  for (; In < End; ++In)
    Put(*In);
  return Out;
}

void TFieldPreparer::Prepare(std::string_view Stored, std::string& Out) const {
  Out.resize(MaxPreparedSize(Stored.size()));
  Out.resize(static_cast<std::size_t>(Prepare(Stored, Out.data()) - Out.data()));
}

} // namespace tolvane
