// RecordFuzzer.cpp - any 335 bytes as a share record: the prepared texts of its document are always fit for
// the feed, in every ANSI code page.
#include "BigDB/ShareRecord.h"
#include "FeedTextChecks.h"
#include "codepages/CodePages.h"
#include "fieldtext/FieldPreparer.h"
#include "fieldtext/FieldText.h"
#include "fieldtext/XmlText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tolvane;

void CheckField(const TFieldPreparer& Preparer, std::string_view Stored, std::string& Prepared) {
  Preparer.Prepare(Stored, Prepared);
  fuzz::CheckFeedText(Prepared);
  // The same as the three rules one after the other, whatever way the preparer takes.
  if (Prepared != XmlText(Preparer.Converter().Convert(CleanField(Stored))))
    fuzz::Fail("preparation differs from cleaning, decoding and escaping in turn", Prepared);
  // At most five bytes per stored byte: three for a character of the BMP, five for "&amp;".
  if (Prepared.size() > 5 * Stored.size())
    fuzz::Fail("longer than five bytes per stored byte", Prepared);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::vector<TFieldPreparer> CodePages = [] {
    std::vector<TFieldPreparer> Each;
    for (const codepages::TCodePage& Row : codepages::All)
      Each.emplace_back(Row.Number);
    return Each;
  }();
  ShareRecord Record;
  std::memset(&Record, 0, sizeof Record);
  std::memcpy(&Record, Data, std::min(Size, sizeof Record));
  std::string Nic, Tth, Fname;
  for (const TFieldPreparer& CodePage : CodePages) {
    CheckField(CodePage, Record.Value(Record.Nick), Nic);
    CheckField(CodePage, Record.Value(Record.TTH), Tth);
    CheckField(CodePage, Record.Value(Record.FileName), Fname);
    const std::string_view Ext = Extension(Fname);
    if (Ext.find_first_of(".\\:") != std::string_view::npos)
      fuzz::Fail("a dot, backslash or colon in ext", Ext);
    // Cutting ext from the escaped name gives the escaped ext of the unescaped name.
    const std::string Plain = CodePage.Converter().Convert(CleanField(Record.Value(Record.FileName)));
    if (Ext != XmlText(Extension(Plain)))
      fuzz::Fail("ext of the escaped name differs from the escaped ext", Ext);
  }
  return 0;
}
