// The per-user single-instance guard: a lock that only one running copy of the program can hold.
//
// The lock is an exclusive flock on a file named after the guard in $XDG_RUNTIME_DIR, or, when that is not
// set, in the private folder /tmp/zorvan-<uid>. The kernel drops the lock when the holding process ends in
// any way, so a copy that was killed never blocks the next one.
#pragma once

#include <string>

namespace platform {

// What AcquireSingleInstance found.
enum class GuardResult {
  kAcquired,       // this process now holds the guard until it ends
  kHeldElsewhere,  // another running process holds the guard
  kFailed,         // the lock file could not be made or locked; the caller runs as if it held the guard
};

// Takes the guard without waiting. On kAcquired the lock file stays open, and locked, for the rest of the
// process's life: it is never released. A second call in the same process reports kHeldElsewhere.
GuardResult AcquireSingleInstance(const std::string& name = "OneCopyMutex");

// Returns the folder that holds the guard's lock files, creating the private per-user folder when needed;
// returns "" when no safe folder can be had.
std::string SingleInstanceFolder();

// Makes sure that path is a folder owned by the current user, not a link, with no access for group and
// others, creating it with mode 0700 when it is missing; returns false when it is not or cannot be made so.
bool PreparePrivateFolder(const std::string& path);

}  // namespace platform
