// What the operations tell the undo store while they change files: a front end makes one UndoRecorder per
// run, hands it to the operation (the options' `undo`), and calls Finish when the run has ended.
//
// A replacement keeps the old text (or notes its backup) before it writes and says afterwards whether it
// wrote; renaming and time setting note each file once it is done (times: before they are set). Each note
// hashes the file as the run leaves it; Finish adds each file's size and last-write time, so that an undo
// can tell a file changed since. Nothing here throws for the store's own failures: a run goes on without a
// record rather than stop, and Finish says why none was kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/undo_record.h"
#include "platform/file.h"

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

  // Keeps old_text, the whole content of the file at path before the run writes it; when backup is not
  // empty the backup there holds that text and only its hash is kept.
  void KeepOld(const std::string& path, std::string_view old_text, const std::string& backup);
  // KeepOld for the open file source, read from its start to its end (the position is left alone).
  void KeepOld(const std::string& path, platform::File& source, const std::string& backup);
  // Ends the file of the last KeepOld: it was written (true) and is hashed as it is now, or it was left as
  // it was (false) and its old text goes.
  void Written(bool written);
  // Notes that the file old_path now stands at new_path, its contents unchanged, and the times of old_path
  // (of new_path when old_path is gone already), which a copy under the new name does not keep.
  void Renamed(const std::string& old_path, const std::string& new_path);
  // Notes the times of the file at path, open in file (readable), before the run sets them; the reading
  // of the content leaves its last-access time as it was.
  void KeepTimes(const std::string& path, platform::File& file);

  // Ends the record: keeps it in the store when it holds any file.
  UndoKept Finish();

 private:
  // The entry of the last KeepOld, until Written.
  std::optional<UndoEntry> pending_;
  std::vector<UndoEntry> entries_;
  UndoRecordWriter writer_;
  UndoOperation operation_;
};

// Returns the TextHash of the whole content of the file at path (links followed), or nullopt when it cannot
// be read.
std::optional<std::uint64_t> HashOfFile(const std::string& path);

}  // namespace batch
