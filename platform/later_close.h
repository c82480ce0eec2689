// Closing files whose last close frees a replaced file, away from the thread that replaced it.
//
// When a file is replaced by renaming its successor over it, the old file is freed by whoever lets go of
// it last. Freeing can wait for the disk: a file system mounted with discard tells the device about every
// freed block before the close returns, which costs more than writing a small file. Handed to
// CloseLater, the old file is let go of on a helper thread while the next file is worked on, and the
// waits for several files overlap.
#pragma once

#include <functional>
#include <string>

#include "platform/file.h"

namespace platform {

// Closes file on a helper thread, soon; errors of the close are ignored (nothing was written through it).
// Waits while many files are still waiting to be closed, so that the process keeps few descriptors.
void CloseLater(File file);

// Runs work, which must not throw, on a helper thread, soon (Windows: at once): for a wait on the disk that
// the caller need not sit through. WaitForLaterCloses waits for it too.
void DoLater(std::function<void()> work);

// Returns once every file handed to CloseLater has been closed, and all the work handed to DoLater done.
void WaitForLaterCloses();

// Deletes the file at path (a link there is deleted, not followed) and leaves the freeing of its blocks to
// a helper thread where the system allows it, so that dropping a large file costs the caller no waiting;
// failures are not reported.
void RemoveFileLater(const std::string& path);

}  // namespace platform
