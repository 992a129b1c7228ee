// Main.cpp - Tolvane: writes a share database to standard output as an xmlpipe2 feed.
#include "Tolvane/CommandLine.h"
#include "Tolvane/ErrorReport.h"
#include "platform/System.h"

int main(int Argc, char** Argv) {
  using namespace tolvane;
  sys::InitProcess();
  TStdOutputSink Sink;
  TBufferedOutput Out(Sink);
  return RunReportingErrors(Out, [&] { RunCommandLine(sys::Arguments(Argc, Argv), sys::AnsiCodePage(), Out); });
}
