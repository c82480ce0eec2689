// Replacing a file's contents so that a failure part-way never costs data, and writing only into the file
// that was read.
//
// New contents go to a hidden working file beside the target first and take its place in one rename,
// which carries over owner, group, permission bits, access control lists and extended attributes. A file
// that cannot be replaced so — several hard links share it, its folder takes no new file, or what controls
// access to it cannot be given to a new file (another user's file) — is written over in place, protected by
// the crash journal (write_journal.h) and by the complete copy beside it.
//
// The caller names the status of the file as it read it (platform::File::StatusAtOpen of the file it read
// from). A path that leads to another file by the time of the write (a link or another file put there) or
// a file that another program changed since (size, modification or change time) is not written: the
// replacement ends as kChanged and leaves everything as it was.
//
// The functions do not wait for each file to reach the disk: a batch of thousands of small files would
// spend nearly all its time in per-file flushes. FlushWrites, called when a run ends, flushes what the run
// renamed into place and reports what may not have reached the disk.
//
// Failures are the platform's exceptions, naming the path that the caller gave: EFCreateError for a target
// that cannot be written anew (read-only, held by another opener, folder not writable), EWriteError and
// EReadError for failures in the middle of writing or reading. A working file that a failure leaves
// half-written is deleted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/temp_file.h"

namespace batch {

// How a replacement ended, when no failure ended it.
enum class ReplaceOutcome {
  kReplaced,   // the file holds the new contents
  kChanged,    // the path leads to another file than the one read, or it changed since it was read
  kAbandoned,  // the producer gave up; nothing was written
};

// Receives a file's new contents piece by piece.
using ContentWriter = std::function<void(std::string_view)>;
// Makes a file's new contents by passing them, in order, to the writer it is given; returns true once it
// passed all of them, false to give up (the file is not to be replaced after all).
using ContentProducer = std::function<bool(const ContentWriter&)>;

// Replaces the contents of the file at path by what produce passes, as one step that a failure cannot cut
// short. The contents go through a small buffer and are never held whole in memory (except where the
// folder takes no new file). produce is called once, after the target was found writable and the same
// file as read_as; whatever it throws passes on and leaves the target as it was.
// A symbolic link at path stays a link and the file it leads to gets the contents; a file with several
// hard links keeps them.
// original is the file's current content, kept to put back after a failed write in place; a caller that
// does not hold it may leave it out: a file that would have to be written in place in a folder that takes
// no new file is then refused (EFCreateError) before produce is called, and a write in place that fails is
// completed from the copy beside the file instead.
// held may be the file that path leads to, already held by File::OpenToReplace (with the path of that file,
// not of a link to it) since it was read; otherwise the function holds the file itself.
// keep, when given, receives the file as it was once it is replaced (platform::KeepReplaced): the file
// itself under the new name where it is replaced by a rename, else a copy made before it is written over.
ReplaceOutcome ReplaceContentsStreamed(const std::string& path, const ContentProducer& produce,
                                       std::optional<std::string_view> original,
                                       const platform::FileStatus& read_as, platform::File held = {},
                                       platform::KeepReplaced* keep = nullptr);

// ReplaceContentsStreamed for contents held whole.
ReplaceOutcome ReplaceContents(const std::string& path, std::string_view content, std::string_view original,
                               const platform::FileStatus& read_as, platform::File held = {},
                               platform::KeepReplaced* keep = nullptr);

// New contents written ahead of their replacement into a working file beside the target, so that the
// writing can happen on another thread than the one that decides when each file is replaced. Move-only;
// contents that are never committed go with their working file.
class StagedContents {
 public:
  // Returns true when the contents wait beside the target.
  bool IsReady() const { return temp_.IsOpen(); }

 private:
  friend StagedContents StageContents(const std::string& path, const platform::File& source,
                                      std::string_view content);
  friend ReplaceOutcome CommitStaged(StagedContents staged, const platform::FileStatus& read_as,
                                     platform::File held);

  platform::TempFile temp_;
};

// Writes content into a working file beside the file at path (no link), open as source, and gives it what
// controls access to source. Returns an object that is not ready when the quick way does not serve
// (several names share the file, its folder takes no new file, its access cannot be given): such a file
// is replaced by ReplaceContentsStreamed instead. Throws EWriteError naming path.
StagedContents StageContents(const std::string& path, const platform::File& source, std::string_view content);

// Puts the staged contents in the place of held, the file they were staged for, held by File::OpenToReplace
// since, as long as it is still the file read_as describes, unchanged; as ReplaceContentsStreamed ends.
ReplaceOutcome CommitStaged(StagedContents staged, const platform::FileStatus& read_as, platform::File held);

// Puts on the disk every file that the replacements since the last call renamed into place; throws
// platform::EFlushError naming the files that may not be on the disk when the system reports a failure.
void FlushWrites();

// Flushes at the end of a run however the run ends: a normal end calls FlushWrites itself and sets
// reported, so that a failed flush is reported; when another failure ends the run, that failure is the one
// reported and a failed flush here is dropped.
struct FlushWritesAtEnd {
  bool reported = false;
  FlushWritesAtEnd() = default;
  FlushWritesAtEnd(const FlushWritesAtEnd&) = delete;
  FlushWritesAtEnd& operator=(const FlushWritesAtEnd&) = delete;
  ~FlushWritesAtEnd();
};

}  // namespace batch
