// The per-user folder for pending-write journals on Windows: %LOCALAPPDATA%\Zorvan\pending, in the user's
// own profile (not roaming: the journals belong to this machine's files).
#include <shlobj.h>

#include "platform/single_instance.h"
#include "platform/state_folder.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

// Returns the user's local application-data folder, "" when none is known. The environment comes first,
// so that a test (or a user) can point it elsewhere.
std::string LocalAppData() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, sizeof buffer / sizeof buffer[0]);
  if (got > 0 && got < sizeof buffer / sizeof buffer[0]) return win32::Narrow(std::wstring_view(buffer, got));
  PWSTR known = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) folder = win32::Narrow(known);
  CoTaskMemFree(known);
  return folder;
}

// Returns true when path is, right now, a folder that is no link.
bool IsPlainFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win32::WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Returns the folder named leaf in the program's state folder; see PendingWritesFolder.
std::string StateFolder(const char* leaf, bool create) {
  const std::string home = LocalAppData();
  // Only a full path: one relative to the current folder names a different place in every run.
  if (home.size() < 3 || !(home[1] == ':' || (home[0] == '\\' && home[1] == '\\'))) return "";
  const std::string zorvan = home + "\\Zorvan";
  const std::string pending = zorvan + "\\" + leaf;
  if (create) {
    if (!IsPlainFolder(home) || !PreparePrivateFolder(zorvan) || !PreparePrivateFolder(pending)) return "";
    return pending;
  }
  return IsPlainFolder(zorvan) && IsPlainFolder(pending) ? pending : "";
}

}  // namespace

std::string PendingWritesFolder(bool create) { return StateFolder("pending", create); }

std::string UndoRecordsFolder(bool create) { return StateFolder("undo", create); }

}  // namespace platform
