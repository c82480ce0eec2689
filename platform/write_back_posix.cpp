// Putting written files on the disk on Linux: one syncfs per file system written.
//
// A file system reports a failed write-back to a syncfs only through descriptors opened before the failure,
// so a descriptor of the first file noted on each file system is kept until the flush.
//
// A run over many files starts flushing early: every so many files noted, a helper thread flushes the file
// system while the run goes on, so that the device writes while the run works rather than all at the end.
// The flush at the end still covers every file; an early flush only leaves it less to do, and a failure
// that an early flush meets counts as the end's.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "platform/later_close.h"
#include "platform/write_back.h"

namespace platform {

namespace {

// Files noted on a file system between early flushes. Over 10,000 files of 4 KB, a flush every 500, 1,000
// or 2,500 files ended the run 6 to 16% sooner than one flush at the end, with no difference between them.
constexpr std::size_t kFilesPerEarlyFlush = 1000;

// An early flush, as its helper thread leaves it.
struct EarlyFlush {
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
};

// The files noted on one file system.
struct NotedVolume {
  std::uint64_t volume = 0;           // the device
  int fd = -1;                        // the first file noted there, open since it was noted (-1: none)
  std::vector<std::string> paths;     // the files noted there
  std::size_t flushed_early = 0;      // how many of paths the last early flush started after
  std::shared_ptr<EarlyFlush> early;  // the last early flush, if any
  bool failed_early = false;          // an early flush before the last one failed
};

// The files noted since the last flush, by file system.
std::vector<NotedVolume>& Noted() {
  static std::vector<NotedVolume> noted;
  return noted;
}

// Set by FailFlushesForTesting and FailEarlyFlushesForTesting.
bool g_fail_flushes = false;
std::atomic<bool> g_fail_early_flushes{false};

// Starts an early flush of volume when enough files were noted there since the last one, and that one is
// over. It flushes through a second descriptor of the kept file: the two share what the system reports, so
// a failure that the early flush takes from the end's is kept in failed.
void MaybeFlushEarly(NotedVolume& volume) {
  if (volume.fd < 0 || volume.paths.size() - volume.flushed_early < kFilesPerEarlyFlush) return;
  if (volume.early) {
    if (!volume.early->done) return;
    volume.failed_early = volume.failed_early || volume.early->failed;
  }
  const int fd = fcntl(volume.fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  auto early = std::make_shared<EarlyFlush>();
  volume.early = early;
  volume.flushed_early = volume.paths.size();
  DoLater([fd, early] {
    if (syncfs(fd) != 0 || g_fail_early_flushes) early->failed = true;
    close(fd);
    early->done = true;
  });
}

}  // namespace

void FailFlushesForTesting(bool fail) { g_fail_flushes = fail; }

void FailEarlyFlushesForTesting(bool fail) { g_fail_early_flushes = fail; }

bool NoteWritten(const std::string& path, const File& file) {
  const std::uint64_t volume = file.StatusAtOpen().id.volume;
  std::vector<NotedVolume>& noted = Noted();
  for (NotedVolume& known : noted) {
    if (known.volume == volume) {
      known.paths.push_back(path);
      MaybeFlushEarly(known);
      return false;
    }
  }
  NotedVolume first;
  first.volume = volume;
  first.fd = fcntl(static_cast<int>(file.Handle()), F_DUPFD_CLOEXEC, 0);
  first.paths.push_back(path);
  noted.push_back(std::move(first));
  return noted.back().fd >= 0;
}

std::vector<std::string> FlushWrittenFiles() {
  std::vector<NotedVolume> noted;
  noted.swap(Noted());
  std::vector<bool> flushed;
  for (NotedVolume& volume : noted) {
    flushed.push_back(volume.fd >= 0 && syncfs(volume.fd) == 0 && !g_fail_flushes);
    if (volume.fd >= 0) close(volume.fd);
  }
  // Freeing the replaced files and flushing the new ones wait for the disk side by side; the early flushes
  // are over once this returns.
  WaitForLaterCloses();
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < noted.size(); ++i) {
    const NotedVolume& volume = noted[i];
    const bool failed_early = volume.failed_early || (volume.early && volume.early->failed);
    if (!flushed[i] || failed_early) failed.insert(failed.end(), volume.paths.begin(), volume.paths.end());
  }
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
