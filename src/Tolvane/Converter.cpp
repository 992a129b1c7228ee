// Converter.cpp - the conversion loop: one record in, one document out.
#include "Tolvane/Converter.h"

#include "BigDB/RecordStream.h"
#include "fieldtext/FieldText.h"
#include "platform/Exceptions.h"

#include <charconv>

namespace tolvane {

namespace {

// The texts of one document, kept from record to record so that their storage is reused.
struct TDocument {
  std::string Nic, Tth, Fname;
};

void WriteDocument(TFeedOutput& Out, std::int64_t Id, const TDocument& Doc) {
  char IdText[24];
  const auto IdEnd = std::to_chars(IdText, IdText + sizeof IdText, Id).ptr;
  // The extension is cut from the name after XML escaping; escaping adds no dot, backslash or colon and
  // drops none, so this is the escaped form of the extension of the unescaped name.
  const std::string_view Ext = Extension(Doc.Fname);
  Out.WriteLine("<sphinx:document id=\"", std::string_view(IdText, IdEnd - IdText), "\">");
  Out.WriteLine("<nic>", Doc.Nic, "</nic>");
  Out.WriteLine("<fname>", Doc.Fname, "</fname>");
  Out.WriteLine("<tth>", Doc.Tth, "</tth>");
  Out.WriteLine("<ext>", Ext, "</ext>");
  Out.WriteLine("</sphinx:document>");
}

} // namespace

void ConvertDatabase(const std::vector<std::string>& Arguments, int CodePage, TFeedOutput& Out) {
  if (Arguments.empty()) {
    Out.WriteLine(UsageLine);
    return;
  }
  const std::string& Path = Arguments.front();
  if (!sys::IsExistingNonDirectory(Path))
    return;
  TRecordStream Stream(Path); // closed on every way out of here
  const TFieldPreparer Preparer(CodePage);
  WriteFeed(Stream, Preparer, Out);
}

void WriteFeed(TRecordStream& Stream, const TFieldPreparer& Preparer, TFeedOutput& Out) {
  Out.WriteLine(FeedHeader);
  Stream.First();
  ShareRecord Record;
  TDocument Doc;
  // Next tells whether a whole record follows, which for a pipe is known only once it has been read.
  for (bool More = Stream.RecordCount() > 0; More; More = Stream.Next()) {
    // A record that cannot be read whole ends the run before any of it is written.
    if (Stream.ReadRecord(&Record) != Stream.RecordSize())
      RaiseInOutError(Stream.ReadError() != 0 ? Stream.ReadError() : ioReadBeyondEnd);
    Preparer.Prepare(Record.Value(Record.Nick), Doc.Nic);
    Preparer.Prepare(Record.Value(Record.TTH), Doc.Tth);
    Preparer.Prepare(Record.Value(Record.FileName), Doc.Fname);
    WriteDocument(Out, Stream.RecNo(), Doc);
  }
  Out.WriteLine(FeedFooter);
}

} // namespace tolvane
