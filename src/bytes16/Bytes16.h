// Bytes16.h - sixteen bytes at a time: the tests that let text preparation skip over runs of plain bytes.
//
// The compiler's vector extension gives one instruction per test on x86-64 (SSE2) and ARM (NEON). Loads are
// memcpy from unaligned memory; every function reads exactly sixteen bytes. The one conditional for a
// processor picks the x86-64 instruction that gathers a comparison's bytes into bits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tolvane::bytes16 {

using TBytes16 = unsigned char __attribute__((vector_size(16)));
using TSignedBytes16 = signed char __attribute__((vector_size(16)));

inline TBytes16 Load(const char* Bytes) {
  TBytes16 V;
  std::memcpy(&V, Bytes, sizeof V);
  return V;
}

// Byte k of Mask (0x00 or 0xFF each, as vector comparisons give) as bit k: one instruction on x86-64, a
// multiplication per half elsewhere.
inline unsigned Bits(TBytes16 Mask) {
#if defined(__SSE2__)
  using TChars16 = char __attribute__((vector_size(16)));
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<TChars16>(Mask)));
#else
  std::uint64_t Halves[2];
  std::memcpy(Halves, &Mask, sizeof Halves);
  static_assert(std::endian::native == std::endian::little, "byte k of a half is its bits 8k to 8k+7");
  unsigned Result = 0;
  for (int Half = 0; Half < 2; ++Half) {
    // The top bit of each byte, gathered by a multiplication into the top byte.
    const std::uint64_t Tops = Halves[Half] & 0x8080808080808080u;
    Result |= static_cast<unsigned>((Tops * 0x0002040810204081u) >> 56) << (8 * Half);
  }
  return Result;
#endif
}

// The bytes that are not plain, as a vector of 0x00 (plain) and 0xFF. Plain bytes are printable ASCII but
// for the double quote, ampersand, apostrophe, '<' and '>': cleaning, decoding (every ANSI code page maps
// ASCII to itself) and XML escaping leave them as they are.
inline TBytes16 NotPlain(const char* Bytes) {
  const TBytes16 V = Load(Bytes);
  // Printable ASCII, 0x20 to 0x7E, is what lands at -128 to -34 when 0x60 is added and the bytes are read as
  // signed: one addition and one comparison.
  const auto Printable = reinterpret_cast<TSignedBytes16>(V + 0x60) < -33;
  // '&' (0x26) and '\'' (0x27) differ in the lowest bit only, '<' (0x3C) and '>' (0x3E) in the second.
  return reinterpret_cast<TBytes16>(~Printable | (V == '"') | ((V | 1) == '\'') | ((V | 2) == '>'));
}

// True when all sixteen bytes are plain.
inline bool Plain(const char* Bytes) { return Bits(NotPlain(Bytes)) == 0; }

// True when none of the sixteen bytes is one that cleaning blanks or removes: '"', '\'', LF, CR, '<', '>'.
inline bool Clean(const char* Bytes) {
  const TBytes16 V = Load(Bytes);
  return Bits(reinterpret_cast<TBytes16>((V == '"') | (V == '\'') | (V == '\n') | (V == '\r') | (V == '<') |
                                         (V == '>'))) == 0;
}

// The bits of the bytes that delimit an extension: '.', '\\' and ':'.
inline unsigned Delimiters(const char* Bytes) {
  const TBytes16 V = Load(Bytes);
  return Bits((V == '.') | (V == '\\') | (V == ':'));
}

} // namespace tolvane::bytes16
