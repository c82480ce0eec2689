// The per-user folder for pending-write journals; see state_folder.h.
#include "platform/state_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/single_instance.h"

namespace platform {

namespace {

// Returns the user's base folder for state ("" when none is known); relative settings are ignored, as a
// path that depends on the current folder names a different place in every run.
std::string StateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state";
  return "";
}

// Makes every missing folder on the way to path (mode 0700); returns false when one cannot be made.
bool MakeFolders(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Returns true when path is, right now, a folder of the current user (not a link) closed to the others.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Returns the folder named leaf in the program's state folder; see PendingWritesFolder.
std::string StateFolder(const char* leaf, bool create) {
  const std::string home = StateHome();
  if (home.empty()) return "";
  const std::string zorvan = home + "/zorvan";
  const std::string pending = zorvan + "/" + leaf;
  if (create) {
    if (!MakeFolders(home) || !PreparePrivateFolder(zorvan) || !PreparePrivateFolder(pending)) return "";
    return pending;
  }
  return IsPrivateFolder(zorvan) && IsPrivateFolder(pending) ? pending : "";
}

}  // namespace

std::string PendingWritesFolder(bool create) { return StateFolder("pending", create); }

std::string UndoRecordsFolder(bool create) { return StateFolder("undo", create); }

}  // namespace platform
