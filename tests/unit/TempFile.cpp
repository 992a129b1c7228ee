// TempFile.cpp - temporary files and share records for the tests.
#include "TempFile.h"

#include "BigDB/ShareRecord.h"

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tolvane::test {

// The folder exists once construction ends, so Write can open files directly under it.
TTempDir::TTempDir() {
  std::random_device Random;
  FPath = std::filesystem::temp_directory_path() / ("tolvane-test-" + std::to_string(Random()));
  std::filesystem::create_directories(FPath);
}

TTempDir::~TTempDir() {
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the test program.
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

std::string TTempDir::Write(const std::string& Name, std::string_view Bytes) const {
  const auto File = FPath / Name;
  std::ofstream Out(File, std::ios::binary);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Catches a failed open too, since that already sets the stream's fail state.
  if (!Out)
    throw std::runtime_error("cannot write " + File.string());
  return File.string();
}

namespace {

template <std::size_t N> void SetField(TShortString<N>& Field, std::string_view Text, int Length) {
  // A negative Length means the text's own size. An explicit one changes only this byte: "abc"
  // with 40 stores 40 yet copies three characters.
  Field.Length = static_cast<std::uint8_t>(Length < 0 ? Text.size() : static_cast<std::size_t>(Length));
  std::memcpy(Field.Text, Text.data(), std::min(Text.size(), N));
}

} // namespace

std::string Record(std::string_view Nick, std::string_view Tth, std::string_view Name, int NickLength, int TthLength,
                   int NameLength) {
  ShareRecord R;
  // Must precede the SetField calls, which leave bytes past each text untouched.
  std::memset(&R, Pad, sizeof R);
  SetField(R.Nick, Nick, NickLength);
  SetField(R.TTH, Tth, TthLength);
  SetField(R.FileName, Name, NameLength);
  return std::string(reinterpret_cast<const char*>(&R), sizeof R);
}

} // namespace tolvane::test
