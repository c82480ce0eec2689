// Folder listing on Linux: one pass of readdir over the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dir_search.h"

namespace platform {

namespace {

// Fills in the kind of one entry; d_type saves a system call for everything that is not a link.
void Classify(int dir_fd, const dirent& ent, FindEntry& entry) {
  unsigned char type = ent.d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (fstatat(dir_fd, ent.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  if (type == DT_LNK) {
    entry.is_symlink = true;
    struct stat st {};
    entry.is_directory = fstatat(dir_fd, ent.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  } else {
    entry.is_directory = type == DT_DIR;
  }
}

// Opens the folder at an absolute path longer than the system takes in one call, one folder at a time from
// the root; returns -1 when a step fails.
int OpenLongFolder(const std::string& folder) {
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t pos = 1;
  while (fd >= 0 && pos < folder.size()) {
    std::size_t end = folder.find('/', pos);
    if (end == std::string::npos) end = folder.size();
    if (end > pos) {
      const std::string name = folder.substr(pos, end - pos);
      const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = inner;
    }
    pos = end + 1;
  }
  return fd;
}

// Opens the folder for listing: by its path, or step by step when the path is too long for one call, so
// that a tree deeper than the system's path limit is listed all the same.
DIR* OpenFolder(const std::string& folder) {
  if (DIR* dir = opendir(folder.c_str())) return dir;
  if (errno != ENAMETOOLONG || folder.empty() || folder.front() != '/') return nullptr;
  const int fd = OpenLongFolder(folder);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) close(fd);
  return dir;
}

}  // namespace

std::vector<FindEntry> FindEntries(const std::string& folder, const std::string& mask) {
  std::vector<FindEntry> entries;
  DIR* dir = OpenFolder(folder);
  if (dir == nullptr) return entries;
  const int dir_fd = dirfd(dir);
  while (const dirent* ent = readdir(dir)) {
    const std::string_view name(ent->d_name);
    if (!MaskMatches(mask, name)) continue;
    FindEntry entry;
    entry.name = name;
    entry.is_hidden = name.front() == '.';
    Classify(dir_fd, *ent, entry);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FindEntry& a, const FindEntry& b) { return NameLess(a.name, b.name); });
  return entries;
}

}  // namespace platform
