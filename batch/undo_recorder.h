// What the operations tell the undo store while they change files: a front end makes one UndoRecorder per
// run, hands it to the operation (the options' `undo`), and calls Finish when the run has ended.
//
// A replacement keeps the old text (or notes its backup) before it writes and says afterwards whether it
// wrote. The old text of a large file that is replaced by a rename is not copied: the replaced file itself
// moves into the store (KeepTarget), so a run writes each such text once, not twice. Renaming and time
// setting note each file once it is done (times: before they are set). Each note hashes the file as the run
// leaves it; Finish adds each file's size and last-write time, so that an undo can tell a file changed since.
// Nothing here throws for the store's own failures: a run goes on without a record rather than stop, and
// Finish says why none was kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/undo_record.h"
#include "platform/file.h"
#include "platform/temp_file.h"

namespace batch {

// How a run's record ended.
struct UndoKept {
  std::optional<std::uint64_t> number;  // the run number under which the record was kept
  bool too_large = false;               // the old texts exceeded the store's limit: no record
  bool failed = false;                  // the store could not be written: no record
};

// The record of one run. Move-only through its writer.
class UndoRecorder {
 public:
  // Starts the record of a run of operation; the store is not touched before the first note.
  explicit UndoRecorder(UndoOperation operation) : operation_(operation) {}

  // Files at least this large are kept by moving the replaced file into the store where that can be done:
  // below it, a copy into the record costs less than one more file in the store.
  static constexpr std::int64_t kKeepByNameBytes = std::int64_t{256} << 10;

  // Keeps old_text, the whole content of the file at path before the run writes it; when backup is not
  // empty the backup there holds that text and only its hash is kept. status, when given, is the file's as
  // it was read: a large file may then be kept by name (KeepTarget) instead of copied.
  void KeepOld(const std::string& path, std::string_view old_text, const std::string& backup,
               const platform::FileStatus* status = nullptr);
  // KeepOld for the open file source, read from its start to its end (the position is left alone). When
  // hashes_follow, the caller reads the file whole while it writes and gives Written the old text's hash:
  // a file kept by name is then not read here.
  void KeepOld(const std::string& path, platform::File& source, const std::string& backup,
               bool hashes_follow = false);
  // Returns what the replacement of the file of the last KeepOld is to hand the replaced file to
  // (safe_replace.h), or nullptr when its old text is kept otherwise.
  platform::KeepReplaced* KeepTarget();
  // Ends the file of the last KeepOld: it was written (true), or it was left as it was (false) and its old
  // text goes. new_hash is the TextHash of what was written, old_hash that of the old text as read while
  // writing; where not given they are read from the files.
  void Written(bool written, std::optional<std::uint64_t> new_hash = std::nullopt,
               std::optional<std::uint64_t> old_hash = std::nullopt);
  // Notes that the file old_path now stands at new_path, its contents unchanged, and the times of old_path
  // (of new_path when old_path is gone already), which a copy under the new name does not keep.
  void Renamed(const std::string& old_path, const std::string& new_path);
  // Notes the times of the file at path, open in file (readable), before the run sets them; the reading
  // of the content leaves its last-access time as it was.
  void KeepTimes(const std::string& path, platform::File& file);

  // Ends the record: keeps it in the store when it holds any file.
  UndoKept Finish();

 private:
  // Drops the entry of the last KeepOld with what was kept of its old text.
  void DropPending();
  // Gives entry a kept file for the old text of a file of status, when it can be kept by name; returns
  // false when it is to be copied.
  bool PlaceKept(UndoEntry& entry, const platform::FileStatus& status);

  // The entry of the last KeepOld, until Written.
  std::optional<UndoEntry> pending_;
  // Where the pending entry's replaced file is to go, when it is kept by name.
  platform::KeepReplaced keep_;
  // The pending entry's old text is hashed while it is written.
  bool old_hash_follows_ = false;
  std::vector<UndoEntry> entries_;
  UndoRecordWriter writer_;
  UndoOperation operation_;
};

// Returns the TextHash of the whole content of the file at path (links followed), or nullopt when it cannot
// be read.
std::optional<std::uint64_t> HashOfFile(const std::string& path);

}  // namespace batch
