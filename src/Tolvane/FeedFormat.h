// FeedFormat.h - the xmlpipe2 feed: one table of its fields, from which its schema and each document's lines
// are made; and its end.
//
// The feed is Header, one document per record, and Footer. A document is the line <sphinx:document id="N">,
// one line per field of Fields in the table's order (<nic>text</nic>), and </sphinx:document>; every line
// ends in CR LF. All of it but the id and the fields' texts is made from the table at compile time, so that a
// document is written by copies of constant texts of known length and its texts are prepared in place.
#pragma once

#include "BigDB/ShareRecord.h"
#include "Tolvane/ConstantText.h"
#include "fieldtext/FieldPreparer.h"
#include "fieldtext/FieldText.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace tolvane::feed {

// What fills a field: one of the record's stored texts, prepared, or the extension cut from the prepared file
// name.
enum class TSource { Nick, FileName, TTH, FileNameExtension };

struct TField {
  std::string_view Name;
  TSource Source;
};

// The fields, in the order of the schema and of a document's lines, which is also the order in which the
// texts are prepared.
inline constexpr TField Fields[] = {
    {"nic", TSource::Nick},
    {"fname", TSource::FileName},
    {"tth", TSource::TTH},
    {"ext", TSource::FileNameExtension},
};

namespace detail {

// The extension is cut from the file name's text as soon as that is written: the name comes first.
constexpr bool NameBeforeExtension() {
  bool Name = false;
  for (const TField& Field : Fields) {
    if (Field.Source == TSource::FileNameExtension && !Name)
      return false;
    Name = Name || Field.Source == TSource::FileName;
  }
  return true;
}
static_assert(NameBeforeExtension(), "the extension field needs the file name's field before it");

constexpr void WriteSchema(TTextWriter& Put) {
  Put << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<sphinx:docset>\r\n<sphinx:schema>\r\n";
  for (const TField& Field : Fields)
    Put << "<sphinx:field name=\"" << Field.Name << "\"/>\r\n";
  Put << "</sphinx:schema>\r\n";
}

constexpr void WriteDocumentStart(TTextWriter& Put) { Put << "<sphinx:document id=\""; }

// What stands before the text of field I: the end of the id's line (I = 0) or of field I - 1's, and the start
// of field I's line, or the document's end after the last field (I = the number of fields).
template <std::size_t I> constexpr void WriteJoint(TTextWriter& Put) {
  if constexpr (I == 0)
    Put << "\">\r\n";
  else
    Put << "</" << Fields[I - 1].Name << ">\r\n";
  if constexpr (I == std::size(Fields))
    Put << "</sphinx:document>\r\n";
  else
    Put << "<" << Fields[I].Name << ">";
}

inline constexpr auto Schema = MakeText<WriteSchema>();
inline constexpr auto DocumentStart = MakeText<WriteDocumentStart>();
template <std::size_t I> inline constexpr auto Joint = MakeText<WriteJoint<I>>();

template <std::size_t... I> constexpr std::size_t JointsSize(std::index_sequence<I...>) {
  return (Joint<I>.View().size() + ...);
}

} // namespace detail

// The feed's schema, each of its lines with its CR LF end. Written as one line, it gets one more CR LF, which
// makes an empty line after it.
inline constexpr std::string_view Header = detail::Schema.View();
static_assert(Header.size() == 206);

// The feed's end; written as one line, it gets one more CR LF, which makes the empty last line.
inline constexpr std::string_view Footer = "</sphinx:docset>\r\n";

// One document at a time: the record it is made of, and its lines, written in one piece into room the caller
// keeps for them.
class TDocument {
  // The room of an id's text: the 19 digits of the largest, and one more, all copied at once.
  static constexpr std::size_t IdRoom = 20;

public:
  // The record buffer, followed by the bytes field preparation may read past a field (its ReadPast).
  ShareRecord& Record() { return FRecord.Record; }

  // The most a document takes: its constant texts, the id's text, and for each field the prepared text of at
  // most 255 stored bytes (what a length byte allows; an extension is no longer than its name).
  static constexpr std::size_t MaxSize = detail::DocumentStart.View().size() + IdRoom +
                                         detail::JointsSize(std::make_index_sequence<std::size(Fields) + 1>()) +
                                         std::size(Fields) * TFieldPreparer::MaxPreparedSize(255);

  // Write the document of the record in the buffer, whose number is Id (at least 1), at Put (room for MaxSize
  // bytes); returns its end.
  char* Build(char* Put, std::int64_t Id, const TFieldPreparer& Preparer) {
    Put = CopyText<detail::DocumentStart>(Put);
    Put = WriteId(Put, Id);
    return WriteFields(Put, Preparer, std::make_index_sequence<std::size(Fields)>());
  }

private:
  // Each field's text after what stands before it, in the table's order, then the document's end.
  template <std::size_t... I> char* WriteFields(char* Put, const TFieldPreparer& Preparer, std::index_sequence<I...>) {
    std::string_view Ext; // a part of the file name's text, once that is written
    ((Put = WriteField<Fields[I].Source>(CopyText<detail::Joint<I>>(Put), Preparer, Ext)), ...);
    return CopyText<detail::Joint<sizeof...(I)>>(Put);
  }

  template <TSource Source> char* WriteField(char* Put, const TFieldPreparer& Preparer, std::string_view& Ext) {
    if constexpr (Source == TSource::FileNameExtension) {
      return std::copy_n(Ext.data(), Ext.size(), Put); // defined for an empty view whose data() is null
    } else {
      const std::string_view Stored = StoredText<Source>();
      char* const End =
          Preparer.Prepare(Stored, Put, static_cast<std::size_t>(FRecord.Past + ReadPast - Stored.data()));
      // The extension is cut from the name after XML escaping; escaping adds no dot, backslash or colon and
      // drops none, so this is the escaped form of the extension of the unescaped name.
      if constexpr (Source == TSource::FileName)
        Ext = Extension(std::string_view(Put, static_cast<std::size_t>(End - Put)));
      return End;
    }
  }

  template <TSource Source> std::string_view StoredText() const {
    const ShareRecord& Record = FRecord.Record;
    if constexpr (Source == TSource::Nick) {
      return Record.Value(Record.Nick);
    } else if constexpr (Source == TSource::TTH) {
      return Record.Value(Record.TTH);
    } else {
      static_assert(Source == TSource::FileName);
      return Record.Value(Record.FileName);
    }
  }

  // Id in decimal. Ids mostly follow one another: the text of the one before, counted up by one in place.
  char* WriteId(char* Put, std::int64_t Id) {
    if (Id - 1 != FId || !CountUp()) { // Id - 1, which cannot overflow: ids start at 1
      FIdLength = static_cast<std::size_t>(std::to_chars(FIdText, FIdText + sizeof FIdText, Id).ptr - FIdText);
    }
    FId = Id;
    std::memcpy(Put, FIdText, sizeof FIdText);
    return Put + FIdLength;
  }

  // Add one to the decimal text of FId; false when that gives it one more digit.
  bool CountUp() {
    for (std::size_t At = FIdLength; At-- > 0;) {
      if (FIdText[At] != '9') {
        ++FIdText[At];
        return true;
      }
      FIdText[At] = '0';
    }
    return false;
  }

  static constexpr std::size_t ReadPast = TFieldPreparer::ReadPast;
  struct TRecordBuffer {
    ShareRecord Record;
    char Past[ReadPast] = {};
  } FRecord;
  // The bytes past the record follow it at once: past any field's end, ReadPast bytes of the buffer.
  static_assert(offsetof(TRecordBuffer, Past) == sizeof(ShareRecord) &&
                sizeof(TRecordBuffer) >= sizeof(ShareRecord) + ReadPast);
  std::int64_t FId = -2; // the last id written, and its text
  char FIdText[IdRoom];
  std::size_t FIdLength = 0;
};

} // namespace tolvane::feed
