// Putting written files on the disk on Linux: one syncfs per file system written.
//
// A file system reports a failed write-back to a syncfs only through descriptors opened before the failure,
// so a descriptor of the first file noted on each file system is kept until the flush.
#include <fcntl.h>
#include <unistd.h>

#include "platform/later_close.h"
#include "platform/write_back.h"

namespace platform {

namespace {

// The files noted on one file system.
struct NotedVolume {
  std::uint64_t volume = 0;        // the device
  int fd = -1;                     // the first file noted there, open since it was noted (-1: none)
  std::vector<std::string> paths;  // the files noted there
};

// The files noted since the last flush, by file system.
std::vector<NotedVolume>& Noted() {
  static std::vector<NotedVolume> noted;
  return noted;
}

// Set by FailFlushesForTesting.
bool g_fail_flushes = false;

}  // namespace

void FailFlushesForTesting(bool fail) { g_fail_flushes = fail; }

bool NoteWritten(const std::string& path, const File& file) {
  const std::uint64_t volume = file.StatusAtOpen().id.volume;
  std::vector<NotedVolume>& noted = Noted();
  for (NotedVolume& known : noted) {
    if (known.volume == volume) {
      known.paths.push_back(path);
      return false;
    }
  }
  noted.push_back(NotedVolume{volume, fcntl(static_cast<int>(file.Handle()), F_DUPFD_CLOEXEC, 0), {path}});
  return noted.back().fd >= 0;
}

std::vector<std::string> FlushWrittenFiles() {
  std::vector<std::string> failed;
  for (NotedVolume& volume : Noted()) {
    const bool flushed = volume.fd >= 0 && syncfs(volume.fd) == 0 && !g_fail_flushes;
    if (volume.fd >= 0) close(volume.fd);
    if (!flushed) failed.insert(failed.end(), volume.paths.begin(), volume.paths.end());
  }
  Noted().clear();
  // Freeing the replaced files and flushing the new ones wait for the disk side by side.
  WaitForLaterCloses();
  return failed;
}

bool FlushFolder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = fsync(fd) == 0;
  close(fd);
  return flushed;
}

}  // namespace platform
