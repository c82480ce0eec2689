// Names in folders on Windows; links are symbolic links and junctions (reparse points).
#include <random>

#include "platform/file_system.h"
#include "platform/final_path.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

// Returns the attributes of path itself (a link not followed), or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(win32::WidePath(path).c_str());
}

}  // namespace

std::string ResolveLinks(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  return FinalPath(path);
}

RenameResult RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the system refuses an existing name in the same step as the rename.
  if (MoveFileExW(win32::WidePath(from).c_str(), win32::WidePath(to).c_str(), 0)) return RenameResult::kRenamed;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RenameResult::kExists
                                                                      : RenameResult::kFailed;
}

bool RemoveEntry(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const std::wstring wide = win32::WidePath(path);
  // A link to a folder is removed as a folder is; the folder it leads to stays.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && RemoveDirectoryW(wide.c_str());
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (DeleteFileW(wide.c_str())) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesW(wide.c_str(), attributes);
  return false;
}

bool FolderTakesNewFiles(const std::string& folder) {
  // Whether a folder takes new files is decided by its security, which only an attempt reads reliably:
  // a hidden file that vanishes when its handle closes.
  std::string probe = folder.empty() ? std::string(".") : folder;
  if (probe.back() != '\\' && probe.back() != '/') probe += '\\';
  std::random_device random;
  probe += ".zorvan-probe-" + std::to_string(random());
  const HANDLE handle =
      CreateFileW(win32::WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(handle);
  return true;
}

}  // namespace platform
