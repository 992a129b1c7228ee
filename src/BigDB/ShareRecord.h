// ShareRecord.h - the 335-byte record of the share database.
//
// The database is a plain sequence of these records: no header, no count, no checksum. Each text field is a
// length byte followed by a character area of fixed capacity; the bytes are in the system's ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane {

// A length-prefixed text field with room for Capacity bytes.
template <std::size_t Capacity> struct TShortString {
  std::uint8_t Length;
  char Text[Capacity];
};

struct ShareRecord {
  TShortString<30> Nick;      // the sharer's nickname
  TShortString<39> TTH;       // the file's hash as text (a base32 Tiger Tree Hash is 39 characters)
  TShortString<255> FileName; // the shared file's name
  std::uint8_t Trailer[8];    // not interpreted

  // The value of one of this record's fields: the Length bytes after its length byte. A length larger than
  // the field's capacity is not refused: the value runs on into the following fields, and since no field
  // starts after offset 71, every value ends inside the record.
  template <std::size_t Capacity> std::string_view Value(const TShortString<Capacity>& Field) const {
    const auto* Bytes = reinterpret_cast<const char*>(this);
    const auto Start = static_cast<std::size_t>(reinterpret_cast<const char*>(&Field) - Bytes) + 1;
    return {Bytes + Start, Field.Length};
  }
};

static_assert(sizeof(ShareRecord) == 335, "the record has no alignment gaps");
static_assert(offsetof(ShareRecord, Nick) == 0 && offsetof(ShareRecord, TTH) == 31 &&
              offsetof(ShareRecord, FileName) == 71 && offsetof(ShareRecord, Trailer) == 327);

} // namespace tolvane
