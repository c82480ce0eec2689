// The crash journal of writes in place: a file that cannot be replaced by a rename (several hard links share
// it, its folder takes no new file, or its owner could not be kept) is written over in place, and a kill or
// a crash in the middle would leave it half new and half old. Before such a write its whole new text goes
// to a journal in the user's state folder (platform::PendingWritesFolder), flushed; the journal goes once
// the write is done. A run killed in between leaves the journal, and FinishInterruptedWrites, at the start
// of the next replacement, completes the write.
//
// A journal is acted on only when its file still holds exactly what an interrupted write of it can have
// left: every block of the file is the block of the old or of the new text at the same place, the size is
// one the write passed through, and some block is new (a file wholly old again, as `cp file.bak file`
// leaves it, was never torn or was restored by the user). The journal keeps a hash of each block of the old
// text for this, and a checksum over all of itself, so that a damaged journal is never written into a file.
// Any other journal is dropped and named: its file was changed or removed since, and the change wins.
//
// Layout: a fixed header (magic, target identity, sizes, checksum), the target's path, the hashes of the
// old text's blocks, then the new text. A journal is written under a temporary name and renamed once
// flushed, so that only complete journals count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace batch {

// What FinishInterruptedWrites did.
struct JournalReport {
  // Files that now hold the whole new text of a write that an earlier run began and did not finish.
  std::vector<std::string> completed;
  // Files whose journal was dropped without being written: the file was changed, removed or replaced since,
  // or the write had not begun.
  std::vector<std::string> dropped;
};

// Completes, or drops, the writes in place that earlier runs began and did not finish, newest journal
// first (an older journal of the same file is dropped unread: the newer run's text is the one to stay). A
// journal that a running write holds, whose file is held or read-only now, or whose file's folder cannot
// be reached (a volume not mounted) is kept for the next call. Failures are not reported: what cannot be
// completed now is tried again by the next call. Must not be called by a run that writes nothing.
JournalReport FinishInterruptedWrites();

// The journal of one write in place. While the object holds its journal nobody else may open it, so that
// FinishInterruptedWrites leaves it to this run. Discard deletes it once the target is whole; an object that
// goes without Discard leaves the journal for FinishInterruptedWrites, as a killed run does. Move-only.
class PendingWrite {
 public:
  // An object without a journal.
  PendingWrite() = default;
  // Lets go of the journal, which stays unless Discard came first.
  ~PendingWrite();
  PendingWrite(PendingWrite&& other) noexcept;
  PendingWrite& operator=(PendingWrite&& other) noexcept;
  PendingWrite(const PendingWrite&) = delete;
  PendingWrite& operator=(const PendingWrite&) = delete;

  // Stores content as the new text of the open file target, found at path (with no link on the way), and
  // what target holds now as its old state; returns an object without a journal when it cannot be stored
  // (no safe state folder, disk full, a target that cannot be read), never throws for that.
  static PendingWrite Store(const std::string& path, platform::File& target, std::string_view content);
  // Store for the new text that the open file from holds, from its start to its end.
  static PendingWrite StoreCopyOf(const std::string& path, platform::File& target, platform::File& from);

  // Returns true while the object holds a stored journal.
  bool IsActive() const { return journal_.IsOpen(); }
  // Deletes the journal, and any older one for the same file that no run holds (the target is whole now, so
  // none of them may be written into it again); failures are not reported.
  void Discard() noexcept;

 private:
  // Stores the journal with content or, when content is null, the bytes of from.
  static PendingWrite StoreImpl(const std::string& path, platform::File& target,
                                const std::string_view* content, platform::File* from);

  // The journal, held with no sharing, or an invalid File.
  platform::File journal_;
  // The journal's full path.
  std::string path_;
};

}  // namespace batch
