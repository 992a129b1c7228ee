// ConstantTextTest.cpp - constant texts copied by moves of known size: exactly their bytes, at every size.
#include "Tolvane/ConstantText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane {
namespace {

template <std::size_t N> constexpr TConstantText<N> Letters() {
  TConstantText<N> Text{};
  for (std::size_t At = 0; At < N; ++At)
    Text.Data[At] = static_cast<char>('a' + At % 26);
  return Text;
}
template <std::size_t N> constexpr auto Text = Letters<N>();

// Each size takes its own pieces (16 bytes, 8, 4, 1, overlapping or not); each copy gives the text and leaves
// the bytes after it alone.
template <std::size_t... N> void CheckSizes(std::index_sequence<N...>) {
  const auto Check = [](const auto& Expected, auto Copy) {
    std::string Buffer(48, '#');
    const char* const End = Copy(Buffer.data());
    const std::string_view Text = Expected.View();
    EXPECT_EQ(End - Buffer.data(), static_cast<std::ptrdiff_t>(Text.size()));
    EXPECT_EQ(Buffer, std::string(Text) + std::string(48 - Text.size(), '#')) << Text.size();
  };
  (Check(Text<N + 1>, CopyText<Text<N + 1>>), ...);
}

TEST(ConstantTextTest, CopiesOfEverySize) { CheckSizes(std::make_index_sequence<40>()); }

} // namespace
} // namespace tolvane
