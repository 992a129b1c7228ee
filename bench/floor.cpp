// floor.cpp - the floor of the feed's output: N bytes to standard output in 128-byte write() calls.
//
// Usage: floor BYTES. Writes BYTES bytes (the last call takes the remainder) and nothing else, so its time is
// what the 128-byte blocking of the feed alone costs, whatever produces the bytes.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int Argc, char** Argv) {
  if (Argc != 2)
    return 2;
  long long Left = std::atoll(Argv[1]);
  char Block[128];
  std::memset(Block, 'x', sizeof Block);
  while (Left > 0) {
    const auto Size = static_cast<size_t>(Left < 128 ? Left : 128);
    const ssize_t Put = write(STDOUT_FILENO, Block, Size);
    if (Put <= 0)
      return 1;
    Left -= Put;
  }
  return 0;
}
