// Putting written files on the disk on Windows, which has no flush of a whole file system for an ordinary
// user: each file is flushed (FlushFileBuffers) when it is noted, and the failures are reported by the
// flush at the end of the run.
#include "platform/later_close.h"
#include "platform/wide_win32.h"
#include "platform/write_back.h"

namespace platform {

namespace {

// The noted files whose flush failed since the last FlushWrittenFiles.
std::vector<std::string>& Failed() {
  static std::vector<std::string> failed;
  return failed;
}

// Set by FailFlushesForTesting.
bool g_fail_flushes = false;

}  // namespace

void FailFlushesForTesting(bool fail) { g_fail_flushes = fail; }

void FailEarlyFlushesForTesting(bool) {}

bool NoteWritten(const std::string& path, const File& file) {
  if (g_fail_flushes || !file.IsOpen() || !FlushFileBuffers(win32::ToHandle(file.Handle()))) {
    Failed().push_back(path);
  }
  return false;
}

std::vector<std::string> FlushWrittenFiles() {
  std::vector<std::string> failed;
  failed.swap(Failed());
  WaitForLaterCloses();
  return failed;
}

bool FlushFolder(const std::string&) {
  // Names in a folder are kept by the file system's own journal; a folder handle cannot be flushed.
  return true;
}

}  // namespace platform
