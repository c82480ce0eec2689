// Final paths from GetFinalPathNameByHandleW on a handle that follows every link.
#include "platform/final_path.h"
#include "platform/wide_win32.h"

namespace platform {

std::string FinalPath(const std::string& path) {
  if (path.empty()) return {};
  const HANDLE handle = CreateFileW(win32::WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring final_path(1024, L'\0');
  DWORD size = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  if (size >= final_path.size()) {
    final_path.resize(size + 1);
    size = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  CloseHandle(handle);
  if (size == 0 || size >= final_path.size()) return {};
  final_path.resize(size);
  // The program writes paths without the "\\?\" that the system puts before a final path.
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + win32::Narrow(final_path.substr(8));
  if (final_path.rfind(L"\\\\?\\", 0) == 0) return win32::Narrow(final_path.substr(4));
  return win32::Narrow(final_path);
}

}  // namespace platform
