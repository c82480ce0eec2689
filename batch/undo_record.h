// The undo records: what one run of replace, rename or touch (or of undo itself) changed, kept in the
// user's state folder (platform::UndoRecordsFolder) so that the run can be undone later.
//
// A record is one file, "r-" and its run number in ten digits, made under a working name ("t-...") beside
// and renamed once complete and flushed: a record is whole or absent, also after a kill. Its layout, all
// numbers little-endian:
//   header   magic "ZRVUNDO" 0, version (u32, 3), operation (u32), time (i64, ns since 1970 UTC),
//            entries (u64), index offset (u64), index size (u64), bytes of the kept files (u64), checksum
//            (u64: Hash64 of the header with this field 0, followed by the index)
//   old texts, one after the other, as the run replaced them
//   index    one entry per file changed: kind (u32), path, the state the run left it in (size, modification
//            time, TextHash of the content), then by kind: the old text (backup path or "", kept file name
//            or "", offset, size, TextHash), the old path and times, or the old times. Strings are a u64
//            length and their bytes.
// The old text of a large file is not copied into the record: the replaced file itself is kept beside it
// in the store under a name of its own ("k-", the working record's fresh part, "-" and a number), where it
// can be moved there instead of deleted; the record goes with its kept files. The old texts are not
// covered by the checksum but each by its own hash, checked before it is used; so a list of the runs reads
// only headers and indexes. Records of version 2 (no kept files) are read as well.
//
// The store keeps at most kUndoMaxRuns records and kUndoMaxBytes bytes: the oldest go first, and a run
// whose old texts alone would exceed the limit keeps no record. The contents of wiped files are never kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace batch {

// The most records the store keeps.
inline constexpr std::size_t kUndoMaxRuns = 20;
// The most bytes the store's records take together.
inline constexpr std::uint64_t kUndoMaxBytes = 256ULL << 20;

// What a recorded run was.
enum class UndoOperation : std::uint32_t {
  kReplace = 1,     // text replacement
  kRename = 2,      // renaming
  kTimeStamps = 3,  // time-stamp setting
  kRestore = 4,     // an undo
};

// What one entry undoes.
enum class UndoEntryKind : std::uint32_t {
  kContent = 1,  // a file's contents were replaced
  kName = 2,     // a file got a new name
  kTimes = 3,    // a file's times were set
};

// A file as a run left it; a file found otherwise was changed since.
struct LeftState {
  std::int64_t size = 0;         // bytes
  std::int64_t modified_ns = 0;  // last-write time
  std::uint64_t hash = 0;        // TextHash of the content

  bool operator==(const LeftState&) const = default;
};

// One file that a run changed, and how to change it back.
struct UndoEntry {
  UndoEntryKind kind = UndoEntryKind::kContent;
  std::string path;  // the file as the run left it (for kName its new path)
  LeftState left;    // its state then
  // kContent: the backup that holds the old text, or "" when the store holds it: in the record (at old_at)
  // or, where kept is not empty, as a file of its own.
  std::string backup;
  // kContent: the name, in the store's folder, of the file that holds the old text whole (the replaced
  // file itself where it could be kept by name), or "".
  std::string kept;
  std::uint64_t old_at = 0;    // kContent: where the old text begins in the record
  std::uint64_t old_size = 0;  // kContent: the old text's bytes
  std::uint64_t old_hash = 0;  // kContent: its TextHash
  std::string old_path;        // kName: the path before
  std::int64_t old_modified_ns = 0;           // kTimes, kName: last-write time before
  std::int64_t old_accessed_ns = 0;           // kTimes, kName: last-access time before
  std::optional<std::int64_t> old_created_ns;  // kTimes: creation time before, where known
};

// A record as read from the store.
struct UndoRecord {
  std::uint64_t number = 0;  // the run number
  std::string path;          // the record's file
  std::int64_t time_ns = 0;  // when the run ended
  UndoOperation operation = UndoOperation::kReplace;
  std::vector<UndoEntry> entries;  // in the order the run changed the files
  bool damaged = false;            // the header or the index does not read back whole (entries empty)
};

// A record being written; nothing counts until Commit. Failures of its own are kept, never thrown: a run
// goes on without a record rather than stop. Move-only.
class UndoRecordWriter {
 public:
  UndoRecordWriter();
  ~UndoRecordWriter();
  UndoRecordWriter(UndoRecordWriter&&) noexcept;
  UndoRecordWriter& operator=(UndoRecordWriter&&) noexcept;

  // Returns true once a failure (no state folder, a full disk) has cost the record.
  bool Failed() const { return failed_; }
  // Returns true once the old texts exceed the store's limit.
  bool TooLarge() const { return too_large_; }
  // Returns the offset at which the next old text begins, opening the record first.
  std::uint64_t End() {
    Open();
    return end_;
  }
  // Appends bytes to the old texts.
  void Append(std::string_view bytes);
  // Drops the old texts from offset at on (a text kept for a file that was not written after all).
  void CutBack(std::uint64_t at);
  // Makes room in the store's limit for a kept file of size bytes from the volume volume and returns the
  // name and the path it is to take; returns nullopt (and keeps nothing) when the store is on another
  // volume, or once the record failed or would exceed the limit.
  std::optional<std::pair<std::string, std::string>> PlaceKept(std::uint64_t size, std::uint64_t volume);
  // Ends a kept file that PlaceKept placed: it stands at path and counts toward the record (true), or it
  // is not needed after all and goes, with its room (false).
  void EndKept(const std::string& path, std::uint64_t size, bool stays);
  // Gives up the record: nothing of it is kept (an old text it needs could not be kept).
  void Abandon() { Fail(); }
  // Writes the index and the header, puts the record in place under the next run number and trims the
  // store; returns that number, or nullopt when the record could not be kept (then nothing is left).
  std::optional<std::uint64_t> Commit(UndoOperation operation, const std::vector<UndoEntry>& entries);

 private:
  // Opens the working file on first use; returns false after a failure.
  bool Open();
  // Notes a failure and drops what was written.
  void Fail();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint64_t end_ = 0;
  std::uint64_t kept_bytes_ = 0;  // the bytes of the files kept beside the record
  bool failed_ = false;
  bool too_large_ = false;
};

// Returns the records in the store, newest first (damaged ones marked, with no entries).
std::vector<UndoRecord> ListUndoRecords();

// Returns the TextHash of the size bytes of file from offset at, or nullopt when the file ends before them;
// throws EReadError.
std::optional<std::uint64_t> HashRange(platform::File& file, std::uint64_t at, std::uint64_t size);

}  // namespace batch
