// Linux.cpp - the POSIX layer's variant for Linux (posix/Variant.h).
#include "platform/posix/Variant.h"

#include <unistd.h> // readlink

namespace tolvane::sys {

std::string_view ExecutablePath(char* Buffer, std::size_t Size) {
  // The kernel names the running program's file.
  const ssize_t Length = ::readlink("/proc/self/exe", Buffer, Size);
  return Length > 0 ? std::string_view(Buffer, static_cast<std::size_t>(Length)) : std::string_view();
}

} // namespace tolvane::sys
