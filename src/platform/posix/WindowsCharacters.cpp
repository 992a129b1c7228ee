// WindowsCharacters.cpp - characters of the Windows code page tables that the C library's converters lack.
//
// Windows defines every single byte of its ANSI code pages. Where the C library leaves a byte undefined,
// Windows has the C1 control character of the same value (bytes 0x80-0x9F) or a character of its own,
// mostly from the private use area; and in the double-byte code pages it maps the user-defined ranges and
// the places GBK leaves empty to the private use area. The rows below hold all of them but the C1 controls.
// They come from comparing, for every byte and every pair with a lead byte, what the Windows table gives (as
// the Windows build's TCodePageTable asks it, under Wine) with what the C library's converter alone gives:
// tools/make-windows-characters writes them, one file of rows per C library, and tools/windows-tests checks
// that the file is what a fresh comparison gives.
#include "platform/posix/WindowsCharacters.h"

namespace tolvane::sys {

namespace {

constexpr TCharacterRun Runs[] = {
#if defined(__GLIBC__)
#include "platform/posix/WindowsCharacters.glibc.inc"
#else
// Another C library's converters lack other characters, or none: its own rows come from
// tools/make-windows-characters, run against it under Wine, before the decoding can be the same as Windows'.
#error "no table of what this C library's converters lack of Windows' code pages"
#endif
};

} // namespace

bool GAddWindowsCharacters = true;

std::span<const TCharacterRun> WindowsOnlyRuns() { return Runs; }

int WindowsOnlyCharacter(int CodePage, std::string_view Bytes) {
  if (Bytes.empty() || Bytes.size() > 2)
    return -1;
  const auto Lead = Bytes.size() == 2 ? static_cast<unsigned char>(Bytes[0]) : 0u;
  const auto Last = static_cast<unsigned char>(Bytes.back());
  if (Bytes.size() == 1 && Last >= 0x80 && Last <= 0x9F)
    return Last;
  for (const TCharacterRun& Run : Runs)
    if (Run.CodePage == CodePage && Run.Lead == Lead && Last >= Run.First && Last <= Run.Last)
      return Run.Unit + (Last - Run.First);
  return -1;
}

} // namespace tolvane::sys
