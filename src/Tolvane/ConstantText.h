// ConstantText.h - texts made at compile time from what a function writes, and their copies compiled as a
// string literal's.
//
// A constant text is said once, by a function that writes its parts to a TTextWriter; MakeText runs it at
// compile time twice, for the text's size and for its bytes. CopyText copies such a text by moves of known size.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolvane {

// A text of N bytes (at least one), made at compile time.
template <std::size_t N> struct TConstantText {
  char Data[N];
  constexpr std::string_view View() const { return {Data, N}; }
};

// Writes the parts of a text one after the other at Out, or only counts them where Out is null.
class TTextWriter {
public:
  constexpr explicit TTextWriter(char* Out = nullptr) : FOut(Out) {}
  constexpr TTextWriter& operator<<(std::string_view Part) {
    if (FOut != nullptr)
      std::copy(Part.begin(), Part.end(), FOut + FSize);
    FSize += Part.size();
    return *this;
  }
  constexpr std::size_t Size() const { return FSize; }

private:
  char* FOut;
  std::size_t FSize = 0;
};

using TWriteText = void (*)(TTextWriter&);

namespace detail {

template <TWriteText Write> constexpr std::size_t TextSize() {
  TTextWriter Count;
  Write(Count);
  return Count.Size();
}

// The bytes At to At + sizeof(TWord) of Text, as the number they make in memory.
template <const auto& Text, std::size_t At, typename TWord> constexpr TWord Word() {
  std::array<char, sizeof(TWord)> Bytes{};
  std::copy_n(Text.Data + At, sizeof(TWord), Bytes.begin());
  return std::bit_cast<TWord>(Bytes);
}

template <const auto& Text, std::size_t At, typename TWord> void PutWord(char* To) {
  constexpr TWord Bytes = Word<Text, At, TWord>();
  std::memcpy(To + At, &Bytes, sizeof Bytes);
}

// Text from byte At on, at To + At. The bytes before At are written already, and may be written again.
template <const auto& Text, std::size_t At> void CopyFrom(char* To) {
  constexpr std::size_t Size = Text.View().size(), Rest = Size - At;
  if constexpr (Rest >= 16) {
    std::memcpy(To + At, Text.Data + At, 16);
    CopyFrom<Text, At + 16>(To);
  } else if constexpr (Rest > 8 && Size >= 16) {
    std::memcpy(To + Size - 16, Text.Data + Size - 16, 16);
  } else if constexpr (Rest > 8) {
    PutWord<Text, At, std::uint64_t>(To);
    CopyFrom<Text, At + 8>(To);
  } else if constexpr (Rest > 4 && Size >= 8) {
    PutWord<Text, Size - 8, std::uint64_t>(To);
  } else if constexpr (Rest > 4) {
    PutWord<Text, At, std::uint32_t>(To);
    PutWord<Text, Size - 4, std::uint32_t>(To);
  } else if constexpr (Rest > 0 && Size >= 4) {
    PutWord<Text, Size - 4, std::uint32_t>(To);
  } else if constexpr (Rest > 0) {
    PutWord<Text, At, std::uint8_t>(To);
    CopyFrom<Text, At + 1>(To);
  }
}

} // namespace detail

// The text Write writes, made at compile time.
template <TWriteText Write> constexpr TConstantText<detail::TextSize<Write>()> MakeText() {
  TConstantText<detail::TextSize<Write>()> Text{};
  TTextWriter Put(Text.Data);
  Write(Put);
  return Text;
}

// Copy Text, a TConstantText of static storage, to To; returns the end of the copy. The copy is compiled as a
// string literal's: 16 bytes at a time from the text in memory, and the rest as numbers held in the
// instructions, which the compiler makes of a literal's bytes but not of a constant array's.
template <const auto& Text> char* CopyText(char* To) {
  detail::CopyFrom<Text, 0>(To);
  return To + Text.View().size();
}

} // namespace tolvane
