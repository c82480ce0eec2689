// Existence tests and attributes on Windows: read-only is the file's read-only attribute, which the file
// system enforces for everyone.
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/wide_win32.h"

// windows.h names DeleteFileW so; the program's own function is meant here.
#undef DeleteFile

namespace platform {

namespace {

// Returns the attributes of path itself (a link not followed), or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(win32::WidePath(path).c_str());
}

}  // namespace

bool FileExists(const std::string& path) {
  const std::optional<FileStatus> status = StatusOf(path, true);
  return status && status->kind != FileKind::kDirectory;
}

bool DirectoryExists(const std::string& path) {
  const std::optional<FileStatus> status = StatusOf(path, true);
  return status && status->kind == FileKind::kDirectory;
}

bool IsSymlink(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsReadOnly(const std::string& path) {
  const std::optional<FileStatus> status = StatusOf(path, true);
  return status && status->IsReadOnly();
}

void SetNormalAttributes(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  SetFileAttributesW(win32::WidePath(path).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool DeleteFile(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A link to a folder is the only folder entry that goes; the folder it leads to stays.
    return link && RemoveDirectoryW(win32::WidePath(path).c_str());
  }
  // A read-only file stays, as the operations that delete after copying rely on (Windows refuses it too).
  if (!link && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  return DeleteFileW(win32::WidePath(path).c_str()) != 0;
}

}  // namespace platform
