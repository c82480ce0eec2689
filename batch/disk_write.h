// Writing files so that a failure part-way never costs data: new contents go to a hidden file beside the
// target first and take its place in one rename; copies that fail part-way are removed again.
//
// ReplaceContents and CopyToBackup do not wait for each file to reach the disk: a batch of thousands of
// small files would spend nearly all its time in per-file flushes. The rename still replaces a file whole
// (ext4, with its default auto_da_alloc, writes a file renamed over another before the rename itself), and
// FlushWrites, called when a run ends, flushes every file system written once, so that the data is on
// disk before the run reports that it is done.
//
// A file that cannot be replaced by a rename (several hard links share it, or its folder takes no new file)
// is written in place. Before such a write its whole new text goes to a journal in the user's state folder
// (PendingWrite), flushed, and the journal goes once the write is done; a run killed in between leaves the
// journal, and FinishInterruptedWrites, at the start of the next replacement, writes the text in place again,
// so the file ends wholly new instead of half new and half old.
//
// Every function reports failures with the platform's exceptions, naming the path that the caller gave:
// EFOpenError for a source that cannot be opened, EFCreateError for a target that cannot be created or
// written anew (read-only, held by another opener, folder not writable), EWriteError and EReadError for
// failures in the middle of writing or reading. A hidden file that a failure leaves half-written is deleted.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/large_memory.h"

namespace batch {

// The size of the buffer through which files are copied and overwritten.
inline constexpr std::size_t kCopyBufferSize = 61440;

// Replaces the contents of the file at path by content, as one step that a failure cannot cut short.
// The file keeps its permission bits and, where the process may, its owner; a symbolic link stays a link
// and the file it leads to gets the content; a file with several hard links keeps them (it is written in
// place once content is safely stored beside it and in a PendingWrite, and original is written back if that
// write fails).
// original is the file's current content. held may be the file at path (no link), already held by
// File::OpenToReplace since original was read from it; otherwise the function holds the file itself.
// Throws EFCreateError for a read-only file or one that another opener holds, EWriteError when the
// content cannot be stored.
void ReplaceContents(const std::string& path, std::string_view content, std::string_view original,
                     platform::File held = {});

// Receives a file's new contents piece by piece.
using ContentWriter = std::function<void(std::string_view)>;
// Makes a file's new contents by passing them, in order, to the writer it is given.
using ContentProducer = std::function<void(const ContentWriter&)>;

// ReplaceContents for contents that produce passes piece by piece: they go to the file beside the target
// through a small buffer and are never held whole in memory (except where the folder takes no new file).
// produce is called once, after the target was found writable; whatever it throws passes on and leaves
// the target as it was. original may be left out by a caller that does not hold the old text: a file that
// would have to be written in place in a folder that takes no new file is then refused (EFCreateError)
// before produce is called, and a hard-linked file whose write in place fails is completed from the copy
// beside it, which takes its name. held is as for ReplaceContents.
void ReplaceContentsStreamed(const std::string& path, const ContentProducer& produce,
                             std::optional<std::string_view> original, platform::File held = {});

// Copies the file at source byte for byte to backup_path, replacing a file that is there only once the
// copy is complete. The copy gets source's permission bits plus the owner's write bit. Throws EFOpenError
// when source cannot be opened without sharing, EFCreateError when backup_path holds a read-only or held
// file or a folder, or its folder cannot be written.
void CopyToBackup(const std::string& source, const std::string& backup_path);

// Completes the writes in place that an earlier run began and did not finish (it was killed, or the
// machine stopped): each such file gets the whole new text that was stored before its write began, oldest
// journal first. A journal that a running write holds is skipped; one whose path now leads to another file,
// or to none, is kept and left alone. Failures are not reported; what cannot be completed now is tried
// again by the next call.
void FinishInterruptedWrites();

// The journal of one write in place, in platform::PendingWritesFolder: what identifies the target (its path,
// device, inode and, where the file system keeps them, the inode's generation and birth time) and its whole
// new text, stored under a temporary name, flushed, and then renamed to its final name, so that only
// complete journals count. While the object holds its journal nobody else may open it, so that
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

  // Stores content as the new text of the open file target, found at path (with no link on the way);
  // returns an object without a journal when it cannot be stored (no safe state folder, disk full), never
  // throws for that.
  static PendingWrite Store(const std::string& path, const platform::File& target, std::string_view content);
  // Store for the new text that the open file from holds, from its start to its end.
  static PendingWrite StoreCopyOf(const std::string& path, const platform::File& target,
                                  platform::File& from);

  // Returns true while the object holds a stored journal.
  bool IsActive() const { return journal_.IsOpen(); }
  // Deletes the journal, and any older one for the same file that no run holds (the target is whole now, so
  // none of them may be written into it again); failures are not reported.
  void Discard() noexcept;

 private:
  // Stores header, path and then content or the bytes of from (when content is null).
  static PendingWrite StoreImpl(const std::string& path, const platform::File& target,
                                const std::string_view* content, platform::File* from);

  // The journal, held with no sharing, or an invalid File.
  platform::File journal_;
  // The journal's full path.
  std::string path_;
};

// Flushes every file system on which ReplaceContents or CopyToBackup put a file since the last call
// (one syncfs each); failures to flush are not reported.
void FlushWrites();

// Bytes read from a file, in memory that the system supplies at once and takes back whole.
class FileBytes {
 public:
  // The bytes.
  std::string_view View() const {
    return large_.data() != nullptr ? std::string_view(large_.data(), size_) : small_;
  }

 private:
  friend FileBytes ReadWhole(platform::File& file);

  // The bytes of a small file (when large_ holds no memory).
  std::string small_;
  // The bytes of a large file.
  platform::LargeBuffer large_;
  // The number of bytes in large_.
  std::size_t size_ = 0;
};

// Returns every byte of the open file from its current position on; throws EReadError naming the file's
// path.
FileBytes ReadWhole(platform::File& file);

// How CopyToNewFile ended.
enum class CopyResult {
  kCopied,        // target now holds a complete copy
  kTargetExists,  // something is already at target; nothing was written
};

// Copies the open file source byte for byte to a file created at target, never over an existing entry.
// The copy gets mode (before the umask) and is flushed to the disk. Throws EFCreateError when target
// cannot be created for another reason; a copy that fails part-way is deleted before the failure passes on.
CopyResult CopyToNewFile(platform::File& source, const std::string& target, unsigned mode);

}  // namespace batch
