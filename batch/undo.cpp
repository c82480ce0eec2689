// Undoing a recorded run; see undo.h.
#include "batch/undo.h"

#include <optional>
#include <string>

#include "batch/file_copy.h"
#include "batch/hash64.h"
#include "batch/messages.h"
#include "batch/safe_replace.h"
#include "batch/summary.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "platform/paths.h"

namespace batch {

namespace {

// How the undo of one file ended.
enum class Restored {
  kDone,     // the file has its old state back
  kChanged,  // the file was changed since the run, or is gone: left as it is
  kFailed,   // it could not be restored (old name taken, old text lost, not writable)
};

// Returns message with its %s replaced by number.
std::string WithNumber(const char* message, std::uint64_t number) {
  std::string text = message;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

// Returns true when the open file is the one the run left: size, last-write time and content.
bool IsAsLeft(platform::File& file, const LeftState& left) {
  const platform::FileStatus& status = file.StatusAtOpen();
  if (status.size != left.size || status.modified_ns != left.modified_ns) return false;
  const std::optional<std::uint64_t> hash = HashRange(file, 0, static_cast<std::uint64_t>(status.size));
  return hash && *hash == left.hash;
}

// Gives the file of entry its old text back, from the record (open in record), from the file kept beside
// it or from its backup.
Restored RestoreContent(const UndoEntry& entry, platform::File& record, UndoRecorder& recorder) {
  platform::File backup;
  platform::File* source = &record;
  std::uint64_t at = entry.old_at;
  if (!entry.backup.empty() || !entry.kept.empty()) {
    // The backup is the user's file too: it is used only while it still holds the old text.
    const std::string old_file =
        entry.kept.empty() ? entry.backup : platform::ExtractFilePath(record.Path()) + entry.kept;
    try {
      backup = platform::File::OpenRead(old_file, platform::ShareMode::kShareRead);
    } catch (const platform::EFOpenError&) {
      return Restored::kFailed;
    }
    if (static_cast<std::uint64_t>(backup.StatusAtOpen().size) != entry.old_size) return Restored::kFailed;
    source = &backup;
    at = 0;
  }
  const std::optional<std::uint64_t> old_hash = HashRange(*source, at, entry.old_size);
  if (!old_hash || *old_hash != entry.old_hash) return Restored::kFailed;

  platform::File current;
  try {
    current = platform::File::OpenRead(entry.path, platform::ShareMode::kShareRead);
  } catch (const platform::EFOpenError&) {
    return Restored::kChanged;
  }
  if (!IsAsLeft(current, entry.left)) return Restored::kChanged;
  const platform::FileStatus read_as = current.StatusAtOpen();
  recorder.KeepOld(entry.path, current, "");
  current = platform::File();
  std::optional<std::uint64_t> written_hash;
  const ReplaceOutcome outcome = ReplaceContentsStreamed(
      entry.path,
      [&](const ContentWriter& write) {
        TextHash hash;
        std::string buffer(kCopyBufferSize, '\0');
        for (std::uint64_t done = 0; done < entry.old_size;) {
          const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), entry.old_size - done));
          if (source->ReadAt(buffer.data(), part, static_cast<std::int64_t>(at + done)) != part) return false;
          const std::string_view piece(buffer.data(), part);
          hash.Add(piece);
          write(piece);
          done += part;
        }
        // The old text changed while it was copied: the file keeps what it holds.
        written_hash = hash.Value();
        return hash.Value() == entry.old_hash;
      },
      std::nullopt, read_as, platform::File(), recorder.KeepTarget());
  recorder.Written(outcome == ReplaceOutcome::kReplaced, written_hash);
  switch (outcome) {
    case ReplaceOutcome::kReplaced:
      return Restored::kDone;
    case ReplaceOutcome::kChanged:
      return Restored::kChanged;
    case ReplaceOutcome::kAbandoned:
      break;
  }
  return Restored::kFailed;
}

// Gives the file of entry its old name and times back, never over another file.
Restored RestoreName(const UndoEntry& entry, UndoRecorder& recorder) {
  const std::optional<platform::FileStatus> status = platform::StatusOf(entry.path, false);
  if (!status || status->kind != platform::FileKind::kRegular) return Restored::kChanged;
  try {
    platform::File current = platform::File::OpenRead(entry.path, platform::ShareMode::kShareRead);
    if (!IsAsLeft(current, entry.left)) return Restored::kChanged;
  } catch (const platform::EFOpenError&) {
    return Restored::kChanged;
  }
  if (platform::RenameNoReplace(entry.path, entry.old_path) != platform::RenameResult::kRenamed) {
    return Restored::kFailed;
  }
  recorder.Renamed(entry.path, entry.old_path);
  // The run's copy took new times; the file gets those it had under its old name.
  const platform::File file = platform::File::OpenForWrite(entry.old_path);
  if (!platform::SetFileTimes(file, entry.old_modified_ns, entry.old_accessed_ns)) return Restored::kFailed;
  return Restored::kDone;
}

// Gives the file of entry its old times back.
Restored RestoreTimes(const UndoEntry& entry, UndoRecorder& recorder) {
  // OpenForWrite would make a missing file.
  const std::optional<platform::FileStatus> status = platform::StatusOf(entry.path, true);
  if (!status || status->kind != platform::FileKind::kRegular) return Restored::kChanged;
  platform::File file = platform::File::OpenForWrite(entry.path);
  if (!file.IsOpen()) return Restored::kFailed;
  if (!IsAsLeft(file, entry.left)) return Restored::kChanged;
  recorder.KeepTimes(entry.path, file);
  const std::optional<std::int64_t> created =
      platform::kCanSetCreationTime ? entry.old_created_ns : std::nullopt;
  if (!platform::SetFileTimes(file, entry.old_modified_ns, entry.old_accessed_ns, created)) {
    return Restored::kFailed;
  }
  return Restored::kDone;
}

}  // namespace

UndoReport UndoRun(std::optional<std::uint64_t> number, const Progress& progress) {
  std::vector<UndoRecord> records = ListUndoRecords();
  if (records.empty()) throw EUndoRefused(msg::kUndoNothing);
  auto chosen = records.begin();
  if (number) {
    while (chosen != records.end() && chosen->number != *number) ++chosen;
    if (chosen == records.end()) throw EUndoRefused(WithNumber(msg::kUndoNoSuchRun, *number));
  }
  // A damaged latest record is refused, never passed over for an older one: that one is not the run the
  // user means.
  if (chosen->damaged) throw EUndoRefused(WithNumber(msg::kUndoDamaged, chosen->number));
  platform::File record;
  try {
    record = platform::File::OpenRead(chosen->path, platform::ShareMode::kShareRead);
  } catch (const platform::EFOpenError&) {
    throw EUndoRefused(WithNumber(msg::kUndoNoSuchRun, chosen->number));
  }

  FlushWritesAtEnd flush_at_end;
  UndoReport report;
  report.undone = chosen->number;
  UndoRecorder recorder(UndoOperation::kRestore);
  std::string changed;
  std::string failed;
  const std::vector<UndoEntry>& entries = chosen->entries;
  const std::size_t total = entries.size();
  for (std::size_t done = 0; done < total; ++done) {
    const UndoEntry& entry = entries[total - 1 - done];
    ReportProgress(progress, done, total, entry.kind == UndoEntryKind::kName ? entry.old_path : entry.path);
    Restored restored = Restored::kFailed;
    try {
      switch (entry.kind) {
        case UndoEntryKind::kContent:
          restored = RestoreContent(entry, record, recorder);
          break;
        case UndoEntryKind::kName:
          restored = RestoreName(entry, recorder);
          break;
        case UndoEntryKind::kTimes:
          restored = RestoreTimes(entry, recorder);
          break;
      }
    } catch (const platform::EFOpenError&) {
      restored = Restored::kFailed;
    } catch (const platform::EFCreateError&) {
      restored = Restored::kFailed;
    }
    switch (restored) {
      case Restored::kDone:
        ++report.restored;
        break;
      case Restored::kChanged:
        NoteFile(changed, entry.path);
        ++report.failed;
        break;
      case Restored::kFailed:
        NoteFile(failed, entry.path);
        ++report.failed;
        break;
    }
  }
  flush_at_end.reported = true;
  FlushWrites();
  report.kept = recorder.Finish();
  report.summary = msg::kUndoDone;
  AppendBlock(report.summary, changed, msg::kUndoChangedSince);
  AppendBlock(report.summary, failed, msg::kUndoNotRestored);
  report.all_done = changed.empty() && failed.empty();
  report.figures.written = report.restored;
  report.figures.changed = report.restored;
  report.figures.done = static_cast<std::int64_t>(report.restored);
  // A file changed since the run is left to its new state on purpose.
  report.figures.passed_over = NotedFiles(changed);
  report.figures.failed = NotedFiles(failed);
  return report;
}

}  // namespace batch
