// Closing replaced files on Windows: a file must be let go of before it can be replaced at all, so
// nothing is left to close after the replacement, and the files handed over are closed at once.
#include "platform/file_system.h"
#include "platform/later_close.h"

namespace platform {

void CloseLater(File file) { file = File(); }

void DoLater(std::function<void()> work) {
  if (work) work();
}

void WaitForLaterCloses() {}

void RemoveFileLater(const std::string& path) { RemoveEntry(path); }

}  // namespace platform
