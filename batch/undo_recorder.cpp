// Recording a run's changes for undo; see undo_recorder.h.
#include "batch/undo_recorder.h"

#include <algorithm>

#include "batch/file_copy.h"
#include "batch/hash64.h"
#include "platform/errors.h"
#include "platform/file_time.h"

namespace batch {

std::optional<std::uint64_t> HashOfFile(const std::string& path) {
  try {
    platform::File file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    return HashRange(file, 0, static_cast<std::uint64_t>(file.StatusAtOpen().size));
  } catch (const platform::EFOpenError&) {
  } catch (const platform::EReadError&) {
  }
  return std::nullopt;
}

void UndoRecorder::KeepOld(const std::string& path, std::string_view old_text, const std::string& backup) {
  UndoEntry entry;
  entry.kind = UndoEntryKind::kContent;
  entry.path = path;
  entry.backup = backup;
  writer_.CutBack(pending_ ? pending_->old_at : writer_.End());
  entry.old_at = writer_.End();
  entry.old_size = old_text.size();
  entry.old_hash = TextHashOf(old_text);
  if (backup.empty()) writer_.Append(old_text);
  pending_ = std::move(entry);
}

void UndoRecorder::KeepOld(const std::string& path, platform::File& source, const std::string& backup) {
  UndoEntry entry;
  entry.kind = UndoEntryKind::kContent;
  entry.path = path;
  entry.backup = backup;
  writer_.CutBack(pending_ ? pending_->old_at : writer_.End());
  pending_.reset();
  entry.old_at = writer_.End();
  TextHash hash;
  std::string buffer(kCopyBufferSize, '\0');
  try {
    std::uint64_t at = 0;
    for (std::size_t got; (got = source.ReadAt(buffer.data(), buffer.size(), static_cast<std::int64_t>(at))) > 0;) {
      const std::string_view part(buffer.data(), got);
      hash.Add(part);
      if (backup.empty()) writer_.Append(part);
      at += got;
    }
    entry.old_size = at;
  } catch (const platform::EReadError&) {
    // A file whose old text cannot be kept cannot be undone: it gets no entry.
    writer_.CutBack(entry.old_at);
    return;
  }
  entry.old_hash = hash.Value();
  pending_ = std::move(entry);
}

void UndoRecorder::Written(bool written) {
  if (!pending_) return;
  const std::optional<std::uint64_t> hash = written ? HashOfFile(pending_->path) : std::nullopt;
  if (!hash) {
    writer_.CutBack(pending_->old_at);
  } else {
    pending_->left.hash = *hash;
    entries_.push_back(std::move(*pending_));
  }
  pending_.reset();
}

void UndoRecorder::Renamed(const std::string& old_path, const std::string& new_path) {
  const std::optional<std::uint64_t> hash = HashOfFile(new_path);
  if (!hash) return;
  std::optional<platform::FileTimes> times = platform::GetFileTimes(old_path);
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
  if (pending_) Written(false);
  // Size and last-write time as the run left them: the times the run set, too.
  std::vector<UndoEntry> kept;
  for (UndoEntry& entry : entries_) {
    const std::optional<platform::FileStatus> status = platform::StatusOf(entry.path, true);
    if (!status) continue;
    entry.left.size = status->size;
    entry.left.modified_ns = status->modified_ns;
    kept.push_back(std::move(entry));
  }
  entries_.clear();
  UndoKept result;
  result.number = writer_.Commit(operation_, kept);
  result.too_large = writer_.TooLarge();
  result.failed = writer_.Failed() && !result.too_large;
  return result;
}

}  // namespace batch
