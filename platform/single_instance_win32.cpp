// The single-instance guard on Windows: a named mutex, created or opened with no security attributes and
// not initially owned, then waited on with a time-out of 0. The handle is never closed or released; the
// system abandons the mutex when the process ends, and the next copy's wait takes it over.
#include <mutex>
#include <set>

#include "platform/single_instance.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

// The guards this process holds: a mutex is recursive for its owning thread, so the process itself must
// remember them to find a second call held.
std::set<std::string>& HeldGuards() {
  static std::set<std::string>* const held = new std::set<std::string>();
  return *held;
}
std::mutex held_mutex;

}  // namespace

bool PreparePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  const std::wstring wide = win32::WidePath(path);
  // A folder made here inherits the security of the user's profile, which other users cannot enter.
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // Whether just made or found, what is there must be a folder and no link to somewhere else.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string SingleInstanceFolder() { return ""; }

GuardResult AcquireSingleInstance(const std::string& name) {
  if (name.empty() || name.find('\\') != std::string::npos) return GuardResult::kFailed;
  const std::lock_guard lock(held_mutex);
  if (HeldGuards().count(name) != 0) return GuardResult::kHeldElsewhere;
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, win32::Widen(name).c_str());
  // Only a time-out means another copy: a failed creation or wait lets this copy run as if it held it.
  const DWORD waited = mutex != nullptr ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
  switch (waited) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
      HeldGuards().insert(name);
      return GuardResult::kAcquired;
    case WAIT_TIMEOUT:
      CloseHandle(mutex);
      return GuardResult::kHeldElsewhere;
    default:
      if (mutex != nullptr) CloseHandle(mutex);
      return GuardResult::kFailed;
  }
}

}  // namespace platform
