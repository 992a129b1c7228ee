// FieldPreparer.h - a stored field text turned into the text written into the feed.
//
// Feed text = XmlText(UTF-8 of CleanField(stored text)). The code page is fixed when the preparer is made,
// once at start; preparing keeps no state between calls.
#pragma once

#include "codepages/AnsiToUtf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

class TFieldPreparer {
public:
  // Reads the code page's characters from the system's table of it (65001 needs none). Raises EEncodingError
  // when the system cannot decode the code page.
  explicit TFieldPreparer(int CodePage);

  // The decoder of the code page's texts, the second step.
  const TAnsiToUtf8& Converter() const { return FConverter; }

  // Room enough for the feed text of a stored text of Size bytes, and for the whole copies of the last
  // pieces beyond its end: five bytes per stored byte ("&amp;"), and sixteen more.
  static constexpr std::size_t MaxPreparedSize(std::size_t Size) { return 5 * Size + 16; }

  // How far preparation reads past a stored text's end, where the caller says it may: its last piece, too, is
  // then taken sixteen bytes at a time (bytes16), and the bytes past the end are read but never used. This is
  // the one contract of reading past a field: a record buffer followed by ReadPast bytes allows it for every
  // field of the record, since every field's value ends inside the record (ShareRecord::Value); a document of
  // the feed keeps its record buffer so (TDocument in Tolvane/FeedFormat.h, which asserts that layout).
  static constexpr std::size_t ReadPast = 16;

  // Write the feed text of Stored at Out, which has room for MaxPreparedSize(Stored.size()) bytes; returns
  // the end of the text. Readable is how many bytes may be read from Stored.data() on: ReadPast more than the
  // text, or fewer, and then nothing past its end is read.
  char* Prepare(std::string_view Stored, char* Out, std::size_t Readable = 0) const;

  // Replace Out's content by the feed text of Stored.
  void Prepare(std::string_view Stored, std::string& Out) const;
  std::string Prepare(std::string_view Stored) const {
    std::string Out;
    Prepare(Stored, Out);
    return Out;
  }

private:
  TAnsiToUtf8 FConverter;
  // Single-byte code pages: what each stored byte becomes, cleaning, decoding and escaping taken together.
  // Multi-byte code pages: what each byte that stands alone becomes, decoding and escaping taken together
  // (cleaning, which can bring a lead byte and the byte after it together, is done first).
  TAnsiToUtf8::TSingleTexts FTable{};
};

} // namespace tolvane
