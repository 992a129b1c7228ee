// TestHelper.cpp - a small Windows program that the end-to-end tests of the Windows build run beside Tolvane,
// and that tools/make-windows-characters asks for the Windows tables of the code pages.
//
//   TestHelper run PROGRAM HEXLINE [none]    start PROGRAM with exactly the command line HEXLINE (its bytes in
//                                            hexadecimal, so that nothing on the way re-quotes them) and end
//                                            with its exit status; with "none", standard output is a null
//                                            handle instead of the helper's own.
//   TestHelper runw PROGRAM HEXLINE          the same through CreateProcessW, HEXLINE being the UTF-16LE
//                                            command line, which may hold a lone surrogate.
//   TestHelper serve FILE END                serve FILE to the first client of the named pipe
//                                            \\.\pipe\tolvane-db: write "ready" and a line end once the pipe
//                                            is there, and end the connection as END says: "close" (flush,
//                                            close), "disconnect" (flush, disconnect, close: the usual end of
//                                            a Win32 server) or "die" (the process ends at once, status 3,
//                                            with nothing flushed or closed by itself).
//   TestHelper popen HEXLINE                 run the command line HEXLINE through _popen, as Sphinx's indexer runs
//                                            its xmlpipe_command (cmd /c), pass its output on, and end with the
//                                            status _pclose gives.
//   TestHelper blocks PROGRAM HEXLINE        the same, with standard output on a message-mode pipe, so that
//                                            each WriteFile of the program arrives as one message; each is
//                                            passed on as "<size>:" and its bytes.
//   TestHelper hold PATH [shared]            open PATH for reading with no sharing (with "shared": sharing
//                                            reading, writing and deleting), write "held" and a line end, and
//                                            keep the file open until standard input ends.
//   TestHelper holdw HEXPATH                 the same with no sharing, HEXPATH being the path's UTF-16LE
//                                            bytes, opened with CreateFileW (\\?\ paths of any length).
//   TestHelper table CODEPAGE                what the Windows table of CODEPAGE gives each byte and each lead
//                                            byte with each byte after it, exactly as TCodePageTable asks it,
//                                            as tests/tables/CodePageListing.h lists it; status 100 when the
//                                            system has no table for CODEPAGE.
#include "../tables/CodePageListing.h"
#include "platform/windows/WindowsApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* What) {
  std::fprintf(stderr, "TestHelper: %s failed with error %lu\n", What, ::GetLastError());
  return 100;
}

bool WriteAll(HANDLE Handle, const void* Data, DWORD Size) {
  const auto* Bytes = static_cast<const char*>(Data);
  while (Size > 0) {
    DWORD Put = 0;
    if (!::WriteFile(Handle, Bytes, Size, &Put, nullptr) || Put == 0)
      return false;
    Bytes += Put;
    Size -= Put;
  }
  return true;
}

std::string FromHex(const char* Hex) {
  std::string Bytes;
  for (std::size_t I = 0; Hex[I] != '\0' && Hex[I + 1] != '\0'; I += 2) {
    const char Pair[3] = {Hex[I], Hex[I + 1], '\0'};
    Bytes += static_cast<char>(std::strtoul(Pair, nullptr, 16));
  }
  return Bytes;
}

// UTF-16LE bytes as wide characters, unit for unit.
std::wstring Utf16(const std::string& Bytes) {
  std::wstring Result(Bytes.size() / 2, L'\0');
  std::memcpy(Result.data(), Bytes.data(), Result.size() * sizeof(wchar_t));
  return Result;
}

// Start Program with CommandLine, standard input and error inherited and standard output as given.
bool Start(const char* Program, std::string CommandLine, HANDLE Output, PROCESS_INFORMATION& Process) {
  STARTUPINFOA Startup;
  std::memset(&Startup, 0, sizeof Startup);
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  Startup.hStdOutput = Output;
  Startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  return ::CreateProcessA(Program, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                          &Process) != 0;
}

int Finish(PROCESS_INFORMATION& Process) {
  ::WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Status = 1;
  ::GetExitCodeProcess(Process.hProcess, &Status);
  ::CloseHandle(Process.hThread);
  ::CloseHandle(Process.hProcess);
  return static_cast<int>(Status);
}

int Run(const char* Program, const char* HexLine, bool NoOutput) {
  PROCESS_INFORMATION Process;
  if (!Start(Program, FromHex(HexLine), NoOutput ? nullptr : ::GetStdHandle(STD_OUTPUT_HANDLE), Process))
    return Fail("CreateProcess");
  return Finish(Process);
}

int RunWide(const char* Program, const char* HexLine) {
  STARTUPINFOW Startup;
  std::memset(&Startup, 0, sizeof Startup);
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process;
  std::wstring CommandLine = Utf16(FromHex(HexLine));
  std::wstring Path(std::strlen(Program), L'\0'); // the program's path, as the helper's own argument came
  Path.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, Program, static_cast<int>(Path.size()),
                                                             Path.data(), static_cast<int>(Path.size()))));
  if (!::CreateProcessW(Path.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                        &Process))
    return Fail("CreateProcessW");
  return Finish(Process);
}

int ServePipe(const char* File, const char* End) {
  const HANDLE Server = ::CreateNamedPipeA("\\\\.\\pipe\\tolvane-db", PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                           1, 65536, 0, 0, nullptr);
  if (Server == INVALID_HANDLE_VALUE)
    return Fail("CreateNamedPipe");
  if (!WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6))
    return Fail("WriteFile");
  if (!::ConnectNamedPipe(Server, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
    return Fail("ConnectNamedPipe");
  const HANDLE Input = ::CreateFileA(File, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (Input == INVALID_HANDLE_VALUE)
    return Fail("CreateFile");
  static char Buffer[1001]; // pieces that do not fall on record boundaries
  DWORD Got = 0;
  while (::ReadFile(Input, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0)
    if (!WriteAll(Server, Buffer, Got))
      return Fail("WriteFile");
  ::CloseHandle(Input);
  if (std::strcmp(End, "die") == 0)
    ::TerminateProcess(::GetCurrentProcess(), 3); // as a crash ends it: the system closes the handle
  ::FlushFileBuffers(Server);                     // until the client has read everything
  if (std::strcmp(End, "disconnect") == 0 && !::DisconnectNamedPipe(Server))
    return Fail("DisconnectNamedPipe");
  ::CloseHandle(Server);
  return 0;
}

int Popen(const char* HexLine) {
  FILE* Command = ::_popen(FromHex(HexLine).c_str(), "rb");
  if (Command == nullptr)
    return Fail("_popen");
  static char Buffer[65536];
  std::size_t Got;
  while ((Got = std::fread(Buffer, 1, sizeof Buffer, Command)) > 0)
    if (!WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), Buffer, static_cast<DWORD>(Got)))
      return Fail("WriteFile");
  return ::_pclose(Command);
}

int Blocks(const char* Program, const char* HexLine) {
  char Name[64];
  std::snprintf(Name, sizeof Name, "\\\\.\\pipe\\tolvane-blocks-%lu", ::GetCurrentProcessId());
  const HANDLE Server = ::CreateNamedPipeA(
      Name, PIPE_ACCESS_INBOUND, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
  if (Server == INVALID_HANDLE_VALUE)
    return Fail("CreateNamedPipe");
  SECURITY_ATTRIBUTES Inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE Client = ::CreateFileA(Name, GENERIC_WRITE, 0, &Inheritable, OPEN_EXISTING, 0, nullptr);
  if (Client == INVALID_HANDLE_VALUE)
    return Fail("opening the pipe");
  PROCESS_INFORMATION Process;
  if (!Start(Program, FromHex(HexLine), Client, Process))
    return Fail("CreateProcess");
  ::CloseHandle(Client); // the pipe breaks when the program ends
  const HANDLE Out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  static char Message[65536];
  for (;;) {
    DWORD Got = 0;
    if (!::ReadFile(Server, Message, sizeof Message, &Got, nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE)
        break;
      return Fail("ReadFile");
    }
    char Head[16];
    const int HeadSize = std::snprintf(Head, sizeof Head, "%lu:", Got);
    if (!WriteAll(Out, Head, static_cast<DWORD>(HeadSize)) || !WriteAll(Out, Message, Got))
      return Fail("WriteFile");
  }
  return Finish(Process);
}

int Hold(HANDLE File) {
  if (File == INVALID_HANDLE_VALUE)
    return Fail("CreateFile");
  if (!WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5))
    return Fail("WriteFile");
  char Byte;
  DWORD Got = 1;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &Byte, 1, &Got, nullptr) && Got > 0) {
  }
  ::CloseHandle(File);
  return 0;
}

int Table(const char* CodePage) {
  const std::string Text = tolvane::tables::ListCodePage(std::atoi(CodePage));
  if (Text.empty()) {
    std::fprintf(stderr, "TestHelper: no table for code page %s\n", CodePage);
    return 100;
  }
  if (!WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), Text.data(), static_cast<DWORD>(Text.size())))
    return Fail("WriteFile");
  return 0;
}

} // namespace

int main(int Argc, char** Argv) {
  if ((Argc == 4 || (Argc == 5 && std::strcmp(Argv[4], "none") == 0)) && std::strcmp(Argv[1], "run") == 0)
    return Run(Argv[2], Argv[3], Argc == 5);
  if (Argc == 3 && std::strcmp(Argv[1], "popen") == 0)
    return Popen(Argv[2]);
  if (Argc == 4 && std::strcmp(Argv[1], "runw") == 0)
    return RunWide(Argv[2], Argv[3]);
  if (Argc == 4 && std::strcmp(Argv[1], "serve") == 0)
    return ServePipe(Argv[2], Argv[3]);
  if (Argc == 4 && std::strcmp(Argv[1], "blocks") == 0)
    return Blocks(Argv[2], Argv[3]);
  if ((Argc == 3 || (Argc == 4 && std::strcmp(Argv[3], "shared") == 0)) && std::strcmp(Argv[1], "hold") == 0) {
    const DWORD Sharing = Argc == 4 ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    return Hold(::CreateFileA(Argv[2], GENERIC_READ, Sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (Argc == 3 && std::strcmp(Argv[1], "holdw") == 0)
    return Hold(::CreateFileW(Utf16(FromHex(Argv[2])).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (Argc == 3 && std::strcmp(Argv[1], "table") == 0)
    return Table(Argv[2]);
  std::fprintf(stderr, "usage: TestHelper run PROGRAM HEXLINE [none] | runw PROGRAM HEXLINE | serve FILE END"
                       " | popen HEXLINE"
                       " | blocks PROGRAM HEXLINE | hold PATH [shared] | holdw HEXPATH | table CODEPAGE\n");
  return 100;
}
