// Putting written files on the disk: each folder flushed where a name in it changed, and once, at the end of
// a run, everything the run renamed into place.
//
// A run of thousands of small files would spend nearly all its time in per-file flushes, so files renamed
// into place are not flushed one by one: the rename still replaces a file whole (ext4, with its default
// auto_da_alloc, writes a file renamed over another before the rename itself), and FlushWrittenFiles, once
// a run ends, puts them on the disk before the run reports that it is done. The backend chooses how (Linux:
// one flush per file system; a system without such a flush: each file).
#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

// Notes that file, open and fully written, has been (or is about to be) renamed to path, for
// FlushWrittenFiles. Returns true when a second handle of file stays open for the flush, sharing what the
// file holds (Linux: its lock).
bool NoteWritten(const std::string& path, const File& file);

// Puts every file noted since the last call on the disk, and waits until every file handed to CloseLater
// has been let go of; returns the paths of the noted files that may not be on the disk (empty when the
// system reported no failure).
std::vector<std::string> FlushWrittenFiles();

// Flushes folder itself, so that names made, renamed or removed in it survive a crash; returns false when
// the system reports a failure.
bool FlushFolder(const std::string& folder);

// For tests: while fail is true, every flush of FlushWrittenFiles reports a failure, as a device that lost
// written data does (a write-back error on a full or failing device cannot be made on demand).
void FailFlushesForTesting(bool fail);

// For tests: while fail is true, the flushes that a run over many files starts early (Linux) report a
// failure, and the flush at the end does not; elsewhere there are no early flushes.
void FailEarlyFlushesForTesting(bool fail);

}  // namespace platform
