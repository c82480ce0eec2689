// Recording a run's changes for undo; see undo_recorder.h.
#include "batch/undo_recorder.h"

#include <algorithm>

#include "batch/file_copy.h"
#include "batch/hash64.h"
#include "platform/errors.h"
#include "platform/file_time.h"

namespace batch {

// Builds a run's undo entries while the run changes files. A content change takes two steps:
// KeepOld stores the old text, or reserves a place for the replaced file, and leaves the entry in
// pending_; Written then moves it to entries_ or drops it. Renamed and KeepTimes add finished
// entries directly. Finish settles a leftover pending entry, stamps the others with their file's
// size and last-write time, and commits them. HashOfFile turns a failed open or read into nullopt,
// on which its callers leave the entry out.
std::optional<std::uint64_t> HashOfFile(const std::string& path) {
  try {
    platform::File file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    return HashRange(file, 0, static_cast<std::uint64_t>(file.StatusAtOpen().size));
  } catch (const platform::EFOpenError&) {
  } catch (const platform::EReadError&) {
  }
  return std::nullopt;
}

// Does nothing without a pending entry, so KeepOld can call it unconditionally. If End() was 1000
// when the entry began and 200 bytes were appended, cutting back to 1000 takes away just those
// 200.
void UndoRecorder::DropPending() {
  if (!pending_) return;
  if (!pending_->kept.empty()) writer_.EndKept(keep_.at, pending_->old_size, false);
  writer_.CutBack(pending_->old_at);
  pending_.reset();
}

bool UndoRecorder::PlaceKept(UndoEntry& entry, const platform::FileStatus& status) {
  // A size of 262144 qualifies and 262143 does not; the test also keeps a negative size from the
  // unsigned cast below.
  if (status.links != 1 || status.size < kKeepByNameBytes || !platform::CanKeepReplacedByName()) return false;
  auto place = writer_.PlaceKept(static_cast<std::uint64_t>(status.size), status.id.volume);
  if (!place) return false;
  entry.kept = std::move(place->first);
  keep_ = KeepAt(std::move(place->second));
  return true;
}

void UndoRecorder::KeepOld(const std::string& path, std::string_view old_text, const std::string& backup,
                           const platform::FileStatus* status) {
  DropPending();
  old_hash_follows_ = false;
  UndoEntry entry;
  entry.kind = UndoEntryKind::kContent;
  entry.path = path;
  entry.backup = backup;
  // Taken before anything is appended, because DropPending cuts back to this point.
  entry.old_at = writer_.End();
  entry.old_size = old_text.size();
  entry.old_hash = TextHashOf(old_text);
  if (backup.empty()) {
    // The sizes must agree: with a status of 300000 bytes and a text of 299000, the moved file
    // would not be the text hashed above, so the text is appended instead.
    const bool by_name = status != nullptr && static_cast<std::uint64_t>(status->size) == old_text.size() &&
                         PlaceKept(entry, *status);
    if (!by_name) writer_.Append(old_text);
  }
  pending_ = std::move(entry);
}

void UndoRecorder::KeepOld(const std::string& path, platform::File& source, const std::string& backup,
                           bool hashes_follow) {
  DropPending();
  old_hash_follows_ = false;
  UndoEntry entry;
  entry.kind = UndoEntryKind::kContent;
  entry.path = path;
  entry.backup = backup;
  entry.old_at = writer_.End();
  // The backup test comes first, so a file with a backup never reserves a place in the store.
  const bool by_name = backup.empty() && PlaceKept(entry, source.StatusAtOpen());
  if (by_name && hashes_follow) {
    // The size at open stands in for a count of bytes read, and old_hash stays unset until Written
    // fills it in.
    entry.old_size = static_cast<std::uint64_t>(source.StatusAtOpen().size);
    old_hash_follows_ = true;
    pending_ = std::move(entry);
    return;
  }
  // With a backup or a file kept by name, the loop below only hashes and counts.
  const bool copied = backup.empty() && !by_name;
  TextHash hash;
  std::string buffer(kCopyBufferSize, '\0');
  try {
    std::uint64_t at = 0;
    for (std::size_t got; (got = source.ReadAt(buffer.data(), buffer.size(), static_cast<std::int64_t>(at))) > 0;) {
      const std::string_view part(buffer.data(), got);
      hash.Add(part);
      if (copied) writer_.Append(part);
      at += got;
    }
    entry.old_size = at;
  } catch (const platform::EReadError&) {
    // A file whose old text cannot be kept cannot be undone: it gets no entry.
    if (by_name) writer_.EndKept(keep_.at, static_cast<std::uint64_t>(source.StatusAtOpen().size), false);
    // The entry is not in pending_ yet, so DropPending could not clean up after it. With pending_
    // empty, the Written call that follows returns at once.
    writer_.CutBack(entry.old_at);
    return;
  }
  entry.old_hash = hash.Value();
  pending_ = std::move(entry);
}

// Points at a member that the next file kept by name overwrites, so it is good only for the
// current replacement.
platform::KeepReplaced* UndoRecorder::KeepTarget() {
  return pending_ && !pending_->kept.empty() ? &keep_ : nullptr;
}

void UndoRecorder::Written(bool written, std::optional<std::uint64_t> new_hash,
                           std::optional<std::uint64_t> old_hash) {
  if (!pending_) return;
  const bool by_name = !pending_->kept.empty();
  if (by_name && written) {
    // The old text went with the replaced file: the run cannot be undone whole, so it keeps no record.
    if (!keep_.kept) {
      pending_.reset();
      writer_.Abandon();
      return;
    }
    if (old_hash_follows_) {
      // By now the old file stands at its place in the store, so its hash can still be read there.
      if (!old_hash) old_hash = HashOfFile(keep_.at);
      if (old_hash) pending_->old_hash = *old_hash;
    }
  }
  if (written && !new_hash) new_hash = HashOfFile(pending_->path);
  if (!written || !new_hash || (by_name && old_hash_follows_ && !old_hash)) {
    DropPending();
    return;
  }
  pending_->left.hash = *new_hash;
  if (by_name) writer_.EndKept(keep_.at, pending_->old_size, true);
  entries_.push_back(std::move(*pending_));
  // Moving the entry out leaves the optional engaged; without the reset, the next DropPending
  // would act on an entry already recorded.
  pending_.reset();
}

void UndoRecorder::Renamed(const std::string& old_path, const std::string& new_path) {
  const std::optional<std::uint64_t> hash = HashOfFile(new_path);
  if (!hash) return;
  std::optional<platform::FileTimes> times = platform::GetFileTimes(old_path);
  // Covers a rename that has already removed the old name.
  if (!times) times = platform::GetFileTimes(new_path);
  if (!times) return;
  UndoEntry entry;
  entry.kind = UndoEntryKind::kName;
  entry.path = new_path;
  entry.old_path = old_path;
  entry.left.hash = *hash;
  entry.old_modified_ns = times->modified_ns;
  entry.old_accessed_ns = times->accessed_ns;
  entries_.push_back(std::move(entry));
}

void UndoRecorder::KeepTimes(const std::string& path, platform::File& file) {
  const std::optional<platform::FileTimes> times = platform::GetFileTimes(path);
  if (!times) return;
  std::optional<std::uint64_t> hash;
  try {
    hash = HashRange(file, 0, static_cast<std::uint64_t>(file.Size()));
  } catch (const platform::EReadError&) {
  }
  // Reading may have moved the last-access time, which the run is to keep unless it sets it.
  platform::SetFileTimes(file, std::nullopt, times->accessed_ns);
  // Checked only after the access time is put back, so a failed read restores it too.
  if (!hash) return;
  UndoEntry entry;
  entry.kind = UndoEntryKind::kTimes;
  entry.path = path;
  entry.left.hash = *hash;
  entry.old_modified_ns = times->modified_ns;
  entry.old_accessed_ns = times->accessed_ns;
  entry.old_created_ns = times->created_ns;
  entries_.push_back(std::move(entry));
}

UndoKept UndoRecorder::Finish() {
  // An entry still waiting for Written counts as not written, and its old text is dropped before
  // the commit.
  if (pending_) Written(false);
  // Size and last-write time as the run left them: the times the run set, too.
  std::vector<UndoEntry> kept;
  for (UndoEntry& entry : entries_) {
    const std::optional<platform::FileStatus> status = platform::StatusOf(entry.path, true);
    // A file that has no status at the end of the run loses its entry.
    if (!status) continue;
    entry.left.size = status->size;
    entry.left.modified_ns = status->modified_ns;
    kept.push_back(std::move(entry));
  }
  entries_.clear();
  UndoKept result;
  result.number = writer_.Commit(operation_, kept);
  result.too_large = writer_.TooLarge();
  // At most one of the two reasons is reported: exceeding the limit takes precedence over failure.
  result.failed = writer_.Failed() && !result.too_large;
  return result;
}

}  // namespace batch
