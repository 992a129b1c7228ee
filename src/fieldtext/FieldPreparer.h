// FieldPreparer.h - a stored field text turned into the text written into the feed.
//
// Feed text = XmlText(UTF-8 of CleanField(stored text)). The code page is fixed when the preparer is made,
// once at start; preparing keeps no state between calls.
#pragma once

#include "fieldtext/AnsiToUtf8.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

class TFieldPreparer {
public:
  explicit TFieldPreparer(int CodePage);

  // Replace Out's content by the feed text of Stored. Out keeps its capacity from call to call, so in a
  // loop over records preparing allocates nothing once the strings have grown.
  void Prepare(std::string_view Stored, std::string& Out) const;

  std::string Prepare(std::string_view Stored) const {
    std::string Out;
    Prepare(Stored, Out);
    return Out;
  }

private:
  // What one stored byte becomes, for a single-byte code page where all three steps work byte by byte.
  struct TEntry {
    char Bytes[7];
    std::uint8_t Length;
  };

  TAnsiToUtf8 FConverter;
  bool FByTable = false;
  bool FPlainAsciiIsItself = false; // plain bytes prepare to themselves (see PlainBlock in the .cpp)
  std::array<TEntry, 256> FTable{};
};

} // namespace tolvane
