// The single-instance guard: an exclusive, non-blocking flock on a per-user lock file.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

bool PreparePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Whether just made or found, check what is there now: another user may have planted a folder or a link
  // under the well-known name before us.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 077) == 0;
}

std::string SingleInstanceFolder() {
  // The runtime folder is private to the user and lives as long as the user's session, like the logon
  // namespace that such a guard belongs to.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat st {};
    if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  }
  const std::string folder = "/tmp/zorvan-" + std::to_string(geteuid());
  return PreparePrivateFolder(folder) ? folder : std::string();
}

GuardResult AcquireSingleInstance(const std::string& name) {
  const std::string folder = SingleInstanceFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return GuardResult::kFailed;
  const std::string path = folder + "/" + name;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return GuardResult::kFailed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? GuardResult::kHeldElsewhere : GuardResult::kFailed;
  }
  // The descriptor is deliberately never closed: the lock must last as long as the process, and the kernel
  // releases it however the process ends.
  return GuardResult::kAcquired;
}

}  // namespace platform
