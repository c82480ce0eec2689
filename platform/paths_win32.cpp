// The current folder and the program's own folder on Windows.
#include "platform/paths.h"
#include "platform/wide_win32.h"

namespace platform {

// Returns the current folder, or "" when it cannot be read.
std::string CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring buffer(size, L'\0');
  const DWORD got = GetCurrentDirectoryW(size, buffer.data());
  if (got == 0 || got >= size) return {};
  buffer.resize(got);
  return win32::Narrow(buffer);
}

std::string ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return {};
    if (got < buffer.size()) {
      buffer.resize(got);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return ExtractFileDir(win32::Narrow(buffer));
}

}  // namespace platform
