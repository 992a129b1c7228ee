// PrepareBench.cpp - the cost of preparing one record: three fields and the extension.
#include "BigDB/ShareRecord.h"
#include "fieldtext/FieldPreparer.h"
#include "fieldtext/FieldText.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

using namespace tolvane;

// Times field preparation on fixed records. MakeRecord fills a zeroed ShareRecord through Set, and
// PrepareRecord repeatedly prepares its nickname, file name and hash into one buffer. Each
// registered case pairs a record with the code page its bytes are encoded in.
template <std::size_t N> void Set(TShortString<N>& Field, const std::string& Text) {
  // Nothing here checks the size: Text must fit in N bytes, as the 39-character hash just does in
  // TTH.
  Field.Length = static_cast<std::uint8_t>(Text.size());
  std::memcpy(Field.Text, Text.data(), Text.size());
}

ShareRecord MakeRecord(const std::string& Nick, const std::string& Name) {
  ShareRecord R;
  std::memset(&R, 0, sizeof R);
  Set(R.Nick, Nick);
  Set(R.TTH, "LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ");
  Set(R.FileName, Name);
  return R;
}

void PrepareRecord(benchmark::State& State, int CodePage, const ShareRecord& R) {
  // Built before the loop, so that its construction stays out of the measured time.
  const TFieldPreparer Preparer(CodePage);
  // A length byte gives at most 255, so three values of any length fit end to end.
  static char Out[3 * TFieldPreparer::MaxPreparedSize(255)];
  for (auto _ : State) {
    char* Put = Preparer.Prepare(R.Value(R.Nick), Out);
    char* const Name = Put;
    Put = Preparer.Prepare(R.Value(R.FileName), Put);
    // Ext points into Out; the hash is written from Put on, after the name, and leaves it intact.
    const std::string_view Ext = Extension(std::string_view(Name, static_cast<std::size_t>(Put - Name)));
    Put = Preparer.Prepare(R.Value(R.TTH), Put);
    benchmark::DoNotOptimize(Put);
    benchmark::DoNotOptimize(Ext);
  }
  // One item is a whole record, not a field.
  State.SetItemsProcessed(State.iterations());
}

// Names of typical length (about 60 stored bytes): Latin, Cyrillic in Windows-1251, Japanese in Shift-JIS.
const ShareRecord Ascii = MakeRecord("dc_user_42", "Music\\Best of Jazz\\Disc 2\\07 - Take Five & More.mp3");
const ShareRecord Cyrillic =
    MakeRecord("\xCE\xEB\xE5\xE3", // Олег
               "\xCC\xF3\xE7\xFB\xEA\xE0\\\xCA\xE8\xED\xEE\\07 - \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8 "
               "& \xC7\xE2\xE5\xE7\xE4\xE0.mp3"); // Музыка\Кино\07 - Группа крови & Звезда.mp3
const ShareRecord Japanese = MakeRecord("\x91\xBE\x98\x59", // 太郎
                                        "\x89\xB9\x8A\x79\\\x83\x57\x83\x83\x83\x59\\07 - "
                                        "\x83\x65\x83\x43\x83\x4E\x83\x74\x83\x40\x83\x43\x83\x75.mp3");

BENCHMARK_CAPTURE(PrepareRecord, Ascii_cp1252, 1252, Ascii);
BENCHMARK_CAPTURE(PrepareRecord, Cyrillic_cp1251, 1251, Cyrillic);
BENCHMARK_CAPTURE(PrepareRecord, Japanese_cp932, 932, Japanese);

} // namespace

BENCHMARK_MAIN();
