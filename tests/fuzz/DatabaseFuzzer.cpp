// DatabaseFuzzer.cpp - any bytes as a whole database: the complete feed, parsed by expat (the parser the
// indexer uses), is well-formed and holds exactly one document per whole record, ids 1 to n in order, in
// every ANSI code page.
#include "Tolvane/BufferedOutput.h"
#include "Tolvane/Converter.h"
#include "codepages/CodePages.h"
#include "errors/Exceptions.h"

#include <expat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tolvane;

// Writes each input to a temporary file, converts it once per code page into a feed held in
// memory, and parses that feed back with expat. The sink collects the bytes, the start-element
// handler tallies into a TParse, and the entry point judges the tallies after the parse. A failed
// check aborts the process, which the fuzzer records as a crash.
class TMemorySink : public TOutputSink {
public:
  sys::TOutputKind Open() override { return sys::TOutputKind::Stream; }
  int Write(const char* Data, std::size_t Size) override {
    Feed.append(Data, Size);
    return 0;
  }
  std::string Feed;
};

struct TParse {
  long Documents = 0;
  bool IdsInOrder = true;
  int Fields = 0; // fields of the schema
};

void StartElement(void* User, const XML_Char* Name, const XML_Char** Attributes) {
  auto& Parse = *static_cast<TParse*>(User);
  if (std::strcmp(Name, "sphinx:field") == 0)
    ++Parse.Fields;
  if (std::strcmp(Name, "sphinx:document") != 0)
    return;
  // Counted before the comparison, so the first document must have id 1; ids compare as text, so
  // "01" would fail too.
  ++Parse.Documents;
  // expat passes names and values alternately, ended by a null pointer: an element without
  // attributes stops here, before Attributes[1] is read.
  const bool IdFirst = Attributes[0] != nullptr && std::strcmp(Attributes[0], "id") == 0;
  if (!IdFirst || std::to_string(Parse.Documents) != Attributes[1])
    Parse.IdsInOrder = false;
}

[[noreturn]] void Fail(const char* What, int CodePage) {
  std::fprintf(stderr, "database check failed in code page %d: %s\n", CodePage, What);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Built once and kept across inputs, in the order of codepages::All, so that one index serves
  // both below.
  static const std::vector<TFieldPreparer> Preparers = [] {
    std::vector<TFieldPreparer> Each;
    for (const codepages::TCodePage& Row : codepages::All)
      Each.emplace_back(Row.Number);
    return Each;
  }();
  static const std::string Path = "/tmp/tolvane-fuzz-db-" + std::to_string(::getpid()) + ".dat";
  if (FILE* File = std::fopen(Path.c_str(), "wb")) {
    std::fwrite(Data, 1, Size, File);
    std::fclose(File);
  } else {
    std::abort();
  }
  for (std::size_t Index = 0; Index < Preparers.size(); ++Index) {
    const TFieldPreparer& Preparer = Preparers[Index];
    const int CodePage = codepages::All[Index].Number;
    TMemorySink Sink;
    TBufferedOutput Out(Sink);
    try {
      TRecordStream Stream(Path);
      WriteFeed(Stream, Preparer, Out);
      // The buffer holds back a last part shorter than 128 bytes; unflushed, the feed would lack
      // its end and not parse.
      Out.Flush();
    } catch (const Exception& E) {
      Fail(E.Message().c_str(), CodePage);
    }
    XML_Parser Parser = XML_ParserCreate(nullptr);
    TParse Parse;
    XML_SetUserData(Parser, &Parse);
    XML_SetStartElementHandler(Parser, StartElement);
    const bool WellFormed = XML_Parse(Parser, Sink.Feed.data(), static_cast<int>(Sink.Feed.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(Parser);
    if (!WellFormed)
      Fail("the feed is not well-formed XML", CodePage);
    if (Parse.Fields != 4)
      Fail("the schema does not hold four fields", CodePage);
    // The division drops a partial record at the end: 700 bytes must give 2 documents, 334 none.
    if (Parse.Documents != static_cast<long>(Size / 335))
      Fail("not one document per whole record", CodePage);
    if (!Parse.IdsInOrder)
      Fail("ids are not 1 to n in order", CodePage);
  }
  std::remove(Path.c_str()); // written anew for every input; none left behind after the last
  return 0;
}
