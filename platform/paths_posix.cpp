// The current folder and the program's own folder on Linux.
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace platform {

// Returns the current folder, or "" when it cannot be read (for example when it was removed).
std::string CurrentFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (got < 0) return {};
    if (static_cast<std::size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(got));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return ExtractFileDir(buffer);
}

}  // namespace platform
