// Main.cpp - Tolvane: writes a share database to standard output as an xmlpipe2 feed.
#include "Tolvane/Converter.h"
#include "Tolvane/ErrorReport.h"
#include "platform/System.h"

int main(int Argc, char** Argv) {
  using namespace tolvane;
  sys::InitProcess();
  const TFieldPreparer Preparer(sys::AnsiCodePage());
  const std::vector<std::string> Arguments = sys::Arguments(Argc, Argv);
  TStdOutputSink Sink;
  TFeedOutput Out(Sink);
  return RunReportingErrors(Out, [&] { ConvertDatabase(Arguments, Preparer, Out); });
}
