// Closing files whose last close frees a replaced file, away from the thread that replaced it.
//
// When a file is replaced by renaming its successor over it, the old file is freed by whoever lets go of
// it last. Freeing can wait for the disk: a file system mounted with discard tells the device about every
// freed block before the close returns, which costs more than writing a small file. Handed to
// CloseLater, the old file is let go of on a helper thread while the next file is worked on, and the
// waits for several files overlap.
#pragma once

#include "platform/file.h"

namespace platform {

// Closes file on a helper thread, soon; errors of the close are ignored (nothing was written through it).
// Waits while many files are still waiting to be closed, so that the process keeps few descriptors.
void CloseLater(File file);

// Returns once every file handed to CloseLater has been closed.
void WaitForLaterCloses();

}  // namespace platform
