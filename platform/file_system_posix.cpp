// Names in folders on Linux.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/file_system.h"

namespace platform {

std::string ResolveLinks(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a missing path comes back unchanged, just as a plain file
  // does.
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  // Given a null buffer, realpath allocates the result with malloc, hence the free deleter; it
  // returns null for a dangling or circular link.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

RenameResult RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameResult::kRenamed;
  }
  if (errno == EEXIST) return RenameResult::kExists;
  // File systems without the flag still refuse to link over an existing name.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return RenameResult::kFailed;
  // link checks and creates the name in one step, so no entry can slip in between.
  if (link(from.c_str(), to.c_str()) != 0)
    return errno == EEXIST ? RenameResult::kExists : RenameResult::kFailed;
  // The old name goes only once the new one exists, so the file never lacks a name.
  unlink(from.c_str());
  return RenameResult::kRenamed;
}

// On Linux unlink refuses folders and needs write permission on the containing folder, not on the
// file.
bool RemoveEntry(const std::string& path) { return !path.empty() && unlink(path.c_str()) == 0; }

bool FolderTakesNewFiles(const std::string& folder) {
  // An empty folder stands for the current one.
  return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

}  // namespace platform
