// ShareFile.cpp - records read and decoded for a page.
#include "search/ShareFile.h"

#include "BigDB/RecordStream.h"
#include "errors/Exceptions.h"
#include "fieldtext/FieldText.h"
#include "platform/System.h"

namespace tolvane::search {

namespace {

// The text indexer read from the feed's XML text: the references the feed writes, back to their characters
// ("&amp;" last, so that the "&lt;" it may stand before stays text).
std::string Unescaped(std::string_view Xml) {
  return ReplaceAll(ReplaceAll(ReplaceAll(Xml, "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
}

} // namespace

std::vector<TShare> TShareFile::Read(const std::vector<std::int64_t>& Records) const {
  TRecordStream Stream(FPath, TFileStream::TAccess::SharedRandom);
  const std::int64_t Count = Stream.RecordCount();
  const TAnsiToUtf8& Decoder = FPreparer.Converter();
  std::vector<TShare> Shares;
  for (const std::int64_t Record : Records) {
    TShare Share;
    ShareRecord Buffer{};
    if (Record < 1 || Record > Count) {
      Share.Gone = true;
    } else {
      // A seek in a file whose size is known does not fail; the record is read whole unless the file shrinks
      // while it is read.
      Stream.Seek((Record - 1) * Stream.RecordSize(), TSeekOrigin::Beginning);
      Share.Gone = Stream.ReadRecord(&Buffer) != Stream.RecordSize(); // GCOVR_EXCL_BR_LINE: see above
    }
    if (!Share.Gone) {
      Share.Nick = Decoder.Convert(Buffer.Value(Buffer.Nick));
      Share.Tth = Decoder.Convert(Buffer.Value(Buffer.TTH));
      Share.Name = Decoder.Convert(Buffer.Value(Buffer.FileName));
      Share.Ext = std::string(Extension(Share.Name));
      Share.Indexed = Unescaped(FPreparer.Prepare(Buffer.Value(Buffer.FileName)));
    }
    Shares.push_back(std::move(Share));
  }
  return Shares;
}

void TShareFile::Check() const {
  const TRecordStream Stream(FPath, TFileStream::TAccess::SharedRandom);
  // A folder, a pipe or a device has no size: its records cannot be read one by one.
  if (sys::FileSize(Stream.Handle()) < 0)
    throw EFOpenError(FPath, "It is no regular file", nullptr);
}

} // namespace tolvane::search
