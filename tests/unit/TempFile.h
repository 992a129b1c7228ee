// TempFile.h - files with given bytes in a fresh temporary folder, removed after the test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::test {

class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // Write Bytes to a file of this folder and return its path.
  std::string Write(const std::string& Name, std::string_view Bytes) const;

private:
  std::filesystem::path FPath;
};

// What unused bytes of a record are filled with: a byte that every code page shows and no rule drops, so
// that a byte read beyond a field's end shows.
inline constexpr char Pad = '#';

// A record of the share database, built from its three texts, its unused bytes Pad; a length given
// explicitly may differ from the text's (up to 255, running on into the following fields).
std::string Record(std::string_view Nick, std::string_view Tth, std::string_view Name, int NickLength = -1,
                   int TthLength = -1, int NameLength = -1);

} // namespace tolvane::test
