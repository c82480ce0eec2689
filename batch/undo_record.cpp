// Undo records: writing one beside and putting it in place, reading the store, keeping it within bounds.
#include "batch/undo_record.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>

#include "batch/file_copy.h"
#include "batch/hash64.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/later_close.h"
#include "platform/paths.h"
#include "platform/state_folder.h"
#include "platform/temp_file.h"
#include "platform/write_back.h"

namespace batch {

namespace {

// The first bytes of every record.
constexpr char kMagic[8] = {'Z', 'R', 'V', 'U', 'N', 'D', 'O', '\0'};
// The layout this program writes, and the older one it still reads (no kept files).
constexpr std::uint32_t kVersion = 3;
constexpr std::uint32_t kVersionWithoutKept = 2;
// The bytes of the header, and of the header of the older layout. The checksum is its last field.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kHeaderBytesWithoutKept = 56;
// Records are written under this prefix and renamed once complete.
constexpr char kWorkingPrefix[] = "t-";
// Kept files take this prefix, the fresh part of their record's working name, "-" and a number.
constexpr char kKeptPrefix[] = "k-";
// The prefix of complete records.
constexpr char kRecordPrefix[] = "r-";
// Strings and indexes longer than this are no record's: it is damaged.
constexpr std::uint64_t kMaxIndexBytes = 1ULL << 30;

// Appends value to out as little-endian bytes.
template <typename T>
void Put(std::string& out, T value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out += static_cast<char>(bits & 0xff);
    bits >>= 8;
  }
}

// Appends a string as its length and its bytes.
void PutString(std::string& out, const std::string& text) {
  Put<std::uint64_t>(out, text.size());
  out += text;
}

// Reads the values of a header or an index, each read failing once the bytes run out.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  // Reads the next value; returns false when the bytes end first.
  template <typename T>
  bool Get(T& value) {
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::uint64_t bits = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) bits = bits << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += sizeof(T);
    value = static_cast<T>(bits);
    return true;
  }
  // Reads the next string.
  bool GetString(std::string& text) {
    std::uint64_t size = 0;
    if (!Get(size) || size > bytes_.size() - at_) return false;
    text.assign(bytes_.substr(at_, size));
    at_ += size;
    return true;
  }
  // Returns true when every byte was read.
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Returns the index's bytes for entries.
std::string EncodeIndex(const std::vector<UndoEntry>& entries) {
  std::string out;
  for (const UndoEntry& entry : entries) {
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(entry.kind));
    PutString(out, entry.path);
    Put<std::int64_t>(out, entry.left.size);
    Put<std::int64_t>(out, entry.left.modified_ns);
    Put<std::uint64_t>(out, entry.left.hash);
    switch (entry.kind) {
      case UndoEntryKind::kContent:
        PutString(out, entry.backup);
        PutString(out, entry.kept);
        Put<std::uint64_t>(out, entry.old_at);
        Put<std::uint64_t>(out, entry.old_size);
        Put<std::uint64_t>(out, entry.old_hash);
        break;
      case UndoEntryKind::kName:
        PutString(out, entry.old_path);
        Put<std::int64_t>(out, entry.old_modified_ns);
        Put<std::int64_t>(out, entry.old_accessed_ns);
        break;
      case UndoEntryKind::kTimes:
        Put<std::int64_t>(out, entry.old_modified_ns);
        Put<std::int64_t>(out, entry.old_accessed_ns);
        Put<std::uint8_t>(out, entry.old_created_ns.has_value() ? 1 : 0);
        Put<std::int64_t>(out, entry.old_created_ns.value_or(0));
        break;
    }
  }
  return out;
}

// Returns true when name (no folder) has the form of a kept file's name: only such a name in an index is
// ever opened or deleted, so that a record changed by hand cannot reach outside the store.
bool IsKeptName(std::string_view name) {
  const std::string_view prefix = kKeptPrefix;
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Reads count entries from index, written in the layout of version; returns false when the index is not
// exactly that.
bool DecodeIndex(std::string_view index, std::uint64_t count, std::uint32_t version,
                 std::vector<UndoEntry>& entries) {
  Cursor in(index);
  for (std::uint64_t i = 0; i < count; ++i) {
    UndoEntry entry;
    std::uint32_t kind = 0;
    if (!in.Get(kind) || !in.GetString(entry.path) || !in.Get(entry.left.size) ||
        !in.Get(entry.left.modified_ns) || !in.Get(entry.left.hash)) {
      return false;
    }
    entry.kind = static_cast<UndoEntryKind>(kind);
    switch (entry.kind) {
      case UndoEntryKind::kContent:
        if (!in.GetString(entry.backup) || (version != kVersionWithoutKept && !in.GetString(entry.kept)) ||
            !in.Get(entry.old_at) || !in.Get(entry.old_size) || !in.Get(entry.old_hash)) {
          return false;
        }
        if (!entry.kept.empty() && !IsKeptName(entry.kept)) return false;
        break;
      case UndoEntryKind::kName:
        if (!in.GetString(entry.old_path) || !in.Get(entry.old_modified_ns) || !in.Get(entry.old_accessed_ns)) {
          return false;
        }
        break;
      case UndoEntryKind::kTimes: {
        std::uint8_t has_created = 0;
        std::int64_t created = 0;
        if (!in.Get(entry.old_modified_ns) || !in.Get(entry.old_accessed_ns) || !in.Get(has_created) ||
            !in.Get(created)) {
          return false;
        }
        if (has_created != 0) entry.old_created_ns = created;
        break;
      }
      default:
        return false;
    }
    entries.push_back(std::move(entry));
  }
  return in.AtEnd();
}

// Returns the header's bytes.
std::string EncodeHeader(UndoOperation operation, std::int64_t time_ns, std::uint64_t entries,
                         std::uint64_t index_at, std::uint64_t index_size, std::uint64_t kept_bytes,
                         std::uint64_t checksum) {
  std::string out(kMagic, sizeof kMagic);
  Put<std::uint32_t>(out, kVersion);
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(operation));
  Put<std::int64_t>(out, time_ns);
  Put<std::uint64_t>(out, entries);
  Put<std::uint64_t>(out, index_at);
  Put<std::uint64_t>(out, index_size);
  Put<std::uint64_t>(out, kept_bytes);
  Put<std::uint64_t>(out, checksum);
  return out;
}

// Returns the checksum of a record whose header (checksum field whatever) and index are these.
std::uint64_t ChecksumOf(std::string header, std::string_view index) {
  std::fill(header.end() - sizeof(std::uint64_t), header.end(), '\0');
  Hash64 hash;
  hash.Add(header);
  hash.Add(index);
  return hash.Value();
}

// Returns the run number of a record's name, or nullopt for another name.
std::optional<std::uint64_t> NumberOf(const std::string& name) {
  const std::size_t prefix = std::strlen(kRecordPrefix);
  if (name.size() != prefix + 10 || name.compare(0, prefix, kRecordPrefix) != 0) return std::nullopt;
  std::uint64_t number = 0;
  for (std::size_t i = prefix; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  return number;
}

// Returns the file name of run number.
std::string NameOf(std::uint64_t number) {
  std::string digits = std::to_string(number);
  digits.insert(0, 10 - std::min<std::size_t>(10, digits.size()), '0');
  return kRecordPrefix + digits;
}

// The complete records of folder by number, oldest first.
std::vector<std::pair<std::uint64_t, std::string>> RecordNames(const std::string& folder) {
  std::vector<std::pair<std::uint64_t, std::string>> names;
  for (const platform::FindEntry& entry : platform::FindEntries(folder, std::string(kRecordPrefix) + "*")) {
    if (entry.is_directory || entry.is_symlink) continue;
    if (const auto number = NumberOf(entry.name)) names.emplace_back(*number, folder + "/" + entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A record's header as read.
struct Header {
  std::string bytes;  // as stored
  std::uint32_t version = 0;
  std::uint32_t operation = 0;
  std::int64_t time_ns = 0;
  std::uint64_t count = 0;
  std::uint64_t index_at = 0;
  std::uint64_t index_size = 0;
  std::uint64_t kept_bytes = 0;
  std::uint64_t checksum = 0;
};

// Reads the header of the record open in file; returns nullopt when it is no header of a layout this
// program reads or does not fit the file.
std::optional<Header> ReadHeader(platform::File& file) {
  Header header;
  header.bytes.assign(kHeaderBytes, '\0');
  header.bytes.resize(file.ReadAt(header.bytes.data(), header.bytes.size(), 0));
  Cursor in(header.bytes);
  char magic[sizeof kMagic] = {};
  for (char& c : magic) in.Get(c);
  in.Get(header.version);
  const std::size_t size = header.version == kVersionWithoutKept ? kHeaderBytesWithoutKept : kHeaderBytes;
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
      (header.version != kVersion && header.version != kVersionWithoutKept) || header.bytes.size() < size) {
    return std::nullopt;
  }
  header.bytes.resize(size);
  in.Get(header.operation);
  in.Get(header.time_ns);
  in.Get(header.count);
  in.Get(header.index_at);
  in.Get(header.index_size);
  if (header.version != kVersionWithoutKept) in.Get(header.kept_bytes);
  in.Get(header.checksum);
  const auto file_size = static_cast<std::uint64_t>(file.StatusAtOpen().size);
  if (header.index_size > kMaxIndexBytes || header.index_at < size || header.index_at > file_size ||
      file_size - header.index_at != header.index_size || header.operation < 1 || header.operation > 4) {
    return std::nullopt;
  }
  return header;
}

// Reads the record at path; a record that does not read back whole is returned damaged.
UndoRecord ReadRecord(std::uint64_t number, const std::string& path) {
  UndoRecord record;
  record.number = number;
  record.path = path;
  record.damaged = true;
  try {
    platform::File file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    const std::optional<Header> header = ReadHeader(file);
    if (!header) return record;
    record.time_ns = header->time_ns;
    std::string index(header->index_size, '\0');
    if (file.ReadAt(index.data(), index.size(), static_cast<std::int64_t>(header->index_at)) != index.size()) {
      return record;
    }
    if (ChecksumOf(header->bytes, index) != header->checksum ||
        !DecodeIndex(index, header->count, header->version, record.entries)) {
      record.entries.clear();
      return record;
    }
    record.operation = static_cast<UndoOperation>(header->operation);
    record.damaged = false;
  } catch (const platform::EFOpenError&) {
  } catch (const platform::EReadError&) {
  }
  return record;
}

// Returns the bytes of the files kept beside the record at path, as its header tells (0 when it cannot be
// read).
std::uint64_t KeptBytesOf(const std::string& path) {
  try {
    platform::File file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    const std::optional<Header> header = ReadHeader(file);
    return header ? header->kept_bytes : 0;
  } catch (const platform::EFOpenError&) {
  } catch (const platform::EReadError&) {
  }
  return 0;
}

// Returns the fresh part of a working record's or a kept file's name ("t-abc123", "k-abc123-4": "abc123").
std::string_view FreshPartOf(std::string_view name) {
  name.remove_prefix(std::min<std::size_t>(name.size(), 2));
  return name.substr(0, name.find('-'));
}

// Deletes the kept files of folder that belong to no record and to no run at work: those of a killed run,
// and of a record that was deleted or damaged. The names are read kept files first, working records next,
// records last, so that a run that puts its record in place meanwhile is seen as one or the other.
void RemoveUnownedKeptFiles(const std::string& folder) {
  std::vector<std::string> kept;
  for (const platform::FindEntry& entry : platform::FindEntries(folder, std::string(kKeptPrefix) + "*")) {
    if (!entry.is_directory && IsKeptName(entry.name)) kept.push_back(entry.name);
  }
  if (kept.empty()) return;
  std::set<std::string, std::less<>> owners;
  for (const platform::FindEntry& entry : platform::FindEntries(folder, std::string(kWorkingPrefix) + "*")) {
    owners.insert(std::string(FreshPartOf(entry.name)));
  }
  std::set<std::string, std::less<>> named;
  for (const auto& [number, path] : RecordNames(folder)) {
    if (KeptBytesOf(path) == 0) continue;
    for (const UndoEntry& entry : ReadRecord(number, path).entries) {
      if (!entry.kept.empty()) named.insert(entry.kept);
    }
  }
  for (const std::string& name : kept) {
    if (owners.count(FreshPartOf(name)) == 0 && named.count(name) == 0) {
      platform::RemoveFileLater(folder + "/" + name);
    }
  }
}

// Drops the oldest records of folder until at most kUndoMaxRuns remain within kUndoMaxBytes (their kept
// files counted), with room for reserved_runs more records of reserved_bytes together, then the working
// files that no run holds any more (left by a killed run), and the kept files that belong to neither (the
// blocks of the records and kept files freed on a helper thread). Returns the bytes of the records kept.
std::uint64_t TrimStore(const std::string& folder, std::size_t reserved_runs, std::uint64_t reserved_bytes) {
  const auto names = RecordNames(folder);
  std::uint64_t bytes = 0;
  std::size_t kept = 0;
  const std::size_t most_runs = kUndoMaxRuns - std::min(reserved_runs, kUndoMaxRuns);
  const std::uint64_t most_bytes = kUndoMaxBytes - std::min(reserved_bytes, kUndoMaxBytes);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const auto status = platform::StatusOf(it->second, false);
    const std::uint64_t kept_bytes = KeptBytesOf(it->second);
    const std::uint64_t size = (status ? static_cast<std::uint64_t>(status->size) : 0) + kept_bytes;
    if (kept < most_runs && bytes + size <= most_bytes) {
      bytes += size;
      ++kept;
    } else {
      // A record can hold the old texts of thousands of files: deleting it can wait for the disk as long
      // as a small run takes (40 MB: 13 ms with discard), so its blocks are freed on a helper thread.
      platform::RemoveFileLater(it->second);
    }
  }
  for (const platform::FindEntry& entry : platform::FindEntries(folder, std::string(kWorkingPrefix) + "*")) {
    if (entry.is_directory) continue;
    const std::string path = folder + "/" + entry.name;
    // A running recorder holds its working file with no sharing; one that nobody holds is a killed run's.
    try {
      platform::File unheld = platform::File::OpenRead(path, platform::ShareMode::kNoShare);
      unheld = platform::File();
      platform::RemoveEntry(path);
    } catch (const platform::EFOpenError&) {
    }
  }
  RemoveUnownedKeptFiles(folder);
  platform::FlushFolder(folder);
  return bytes;
}

}  // namespace

struct UndoRecordWriter::Impl {
  // Kept files go with a record that is never put in place.
  ~Impl() {
    if (committed) return;
    for (const std::string& path : kept) platform::RemoveEntry(path);
  }

  std::string folder;            // the store
  platform::TempFile temp;        // the record under its working name
  std::vector<std::string> kept;  // the paths of the kept files placed so far
  std::uint64_t kept_names = 0;   // the kept files named so far
  std::optional<std::uint64_t> volume;  // the store's volume, once asked
  std::optional<std::uint64_t> store_bytes;  // the bytes of the other records, once room was made
  bool committed = false;                    // the record is in place
  // Old texts appended and not yet written: the texts of many small files go to the record in a few large
  // writes (10,000 files of 4 KB: 10,000 writes, each filling part of a fresh page, became 40).
  std::string pending;

  // Writes what is pending; throws EWriteError.
  void WritePending() {
    if (pending.empty()) return;
    temp.file().Write(pending);
    pending.clear();
  }
};

namespace {
// Old texts are written once this many bytes are pending; a larger text goes at once.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;
}  // namespace

UndoRecordWriter::UndoRecordWriter() = default;
UndoRecordWriter::~UndoRecordWriter() = default;
UndoRecordWriter::UndoRecordWriter(UndoRecordWriter&&) noexcept = default;
UndoRecordWriter& UndoRecordWriter::operator=(UndoRecordWriter&&) noexcept = default;

bool UndoRecordWriter::Open() {
  if (failed_ || too_large_) return false;
  if (impl_) return true;
  impl_ = std::make_unique<Impl>();
  impl_->folder = platform::UndoRecordsFolder(true);
  if (!impl_->folder.empty()) impl_->temp = platform::TempFile::InFolder(impl_->folder, kWorkingPrefix);
  if (!impl_->temp.IsOpen()) {
    Fail();
    return false;
  }
  try {
    impl_->temp.file().Write(std::string(kHeaderBytes, '\0'));
  } catch (const platform::EWriteError&) {
    Fail();
    return false;
  }
  end_ = kHeaderBytes;
  return true;
}

void UndoRecordWriter::Fail() {
  failed_ = true;
  impl_.reset();
}

void UndoRecordWriter::Append(std::string_view bytes) {
  if (!Open()) return;
  if (end_ + kept_bytes_ + bytes.size() > kUndoMaxBytes) {
    too_large_ = true;
    impl_.reset();
    return;
  }
  // As for a kept file (PlaceKept), room is made at the first old text: the old records then go while
  // this run works, and the freeing of their blocks overlaps it.
  if (!impl_->store_bytes) impl_->store_bytes = TrimStore(impl_->folder, 1, end_ + kept_bytes_ + bytes.size());
  try {
    if (impl_->pending.size() + bytes.size() > kPendingBytes) impl_->WritePending();
    if (bytes.size() >= kPendingBytes) {
      impl_->temp.file().Write(bytes);
    } else {
      if (impl_->pending.capacity() < kPendingBytes) impl_->pending.reserve(kPendingBytes);
      impl_->pending.append(bytes);
    }
    end_ += bytes.size();
  } catch (const platform::EWriteError&) {
    Fail();
  }
}

void UndoRecordWriter::CutBack(std::uint64_t at) {
  if (!impl_ || at >= end_) return;
  // The text to drop is still pending, as the text of the last file mostly is.
  if (end_ - at <= impl_->pending.size()) {
    impl_->pending.resize(impl_->pending.size() - static_cast<std::size_t>(end_ - at));
    end_ = at;
    return;
  }
  impl_->pending.clear();
  try {
    impl_->temp.file().Truncate(static_cast<std::int64_t>(at));
    impl_->temp.file().Seek(static_cast<std::int64_t>(at));
    end_ = at;
  } catch (const platform::EWriteError&) {
    Fail();
  } catch (const platform::EReadError&) {
    Fail();
  }
}

std::optional<std::pair<std::string, std::string>> UndoRecordWriter::PlaceKept(std::uint64_t size,
                                                                             std::uint64_t volume) {
  if (!Open()) return std::nullopt;
  if (!impl_->volume) {
    const std::optional<platform::FileStatus> store = platform::StatusOf(impl_->folder, true);
    impl_->volume = store ? store->id.volume : ~std::uint64_t{0};
  }
  if (*impl_->volume != volume) return std::nullopt;
  if (end_ + kept_bytes_ + size > kUndoMaxBytes) {
    too_large_ = true;
    impl_.reset();
    return std::nullopt;
  }
  // Room for the record is made now rather than when it is put in place: the old records' kept files are
  // then freed while this run works, not after it. A run that keeps a file is all but sure to keep a record.
  const std::uint64_t needed = end_ + kept_bytes_ + size;
  if (!impl_->store_bytes || *impl_->store_bytes + needed > kUndoMaxBytes) {
    impl_->store_bytes = TrimStore(impl_->folder, 1, needed);
  }
  const std::string working = platform::ExtractFileName(impl_->temp.Path());
  std::string name = std::string(kKeptPrefix) + std::string(FreshPartOf(working)) + "-" +
                     std::to_string(++impl_->kept_names);
  std::string path = impl_->folder + "/" + name;
  kept_bytes_ += size;
  impl_->kept.push_back(path);
  return std::make_pair(std::move(name), std::move(path));
}

void UndoRecordWriter::EndKept(const std::string& path, std::uint64_t size, bool stays) {
  if (stays || !impl_) return;
  platform::RemoveEntry(path);
  kept_bytes_ -= std::min(kept_bytes_, size);
  auto& kept = impl_->kept;
  kept.erase(std::remove(kept.begin(), kept.end(), path), kept.end());
}

std::optional<std::uint64_t> UndoRecordWriter::Commit(UndoOperation operation,
                                                       const std::vector<UndoEntry>& entries) {
  if (entries.empty() || !Open()) return std::nullopt;
  const std::string index = EncodeIndex(entries);
  if (end_ + kept_bytes_ + index.size() > kUndoMaxBytes) {
    too_large_ = true;
    impl_.reset();
    return std::nullopt;
  }
  try {
    platform::File& file = impl_->temp.file();
    const std::uint64_t index_at = end_;
    impl_->WritePending();
    file.Write(index);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::string header = EncodeHeader(operation, now, entries.size(), index_at, index.size(), kept_bytes_, 0);
    header = EncodeHeader(operation, now, entries.size(), index_at, index.size(), kept_bytes_,
                          ChecksumOf(header, index));
    file.WriteAt(header, 0);
    file.Sync();
    // Two runs ending together may pick the same number; the second takes the next.
    const auto names = RecordNames(impl_->folder);
    std::uint64_t number = names.empty() ? 1 : names.back().first + 1;
    for (int tries = 0; tries < 100; ++tries, ++number) {
      if (impl_->temp.RenameNoReplace(impl_->folder + "/" + NameOf(number))) {
        impl_->committed = true;
        const std::string folder = impl_->folder;
        impl_.reset();
        platform::FlushFolder(folder);
        TrimStore(folder, 0, 0);
        return number;
      }
    }
  } catch (const platform::EWriteError&) {
  } catch (const platform::EReadError&) {
  }
  Fail();
  return std::nullopt;
}

std::vector<UndoRecord> ListUndoRecords() {
  std::vector<UndoRecord> records;
  const std::string folder = platform::UndoRecordsFolder(false);
  if (folder.empty()) return records;
  const auto names = RecordNames(folder);
  for (auto it = names.rbegin(); it != names.rend(); ++it) records.push_back(ReadRecord(it->first, it->second));
  return records;
}

std::optional<std::uint64_t> HashRange(platform::File& file, std::uint64_t at, std::uint64_t size) {
  TextHash hash;
  std::string buffer(kCopyBufferSize, '\0');
  while (size > 0) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size));
    const std::size_t got = file.ReadAt(buffer.data(), part, static_cast<std::int64_t>(at));
    if (got != part) return std::nullopt;
    hash.Add(std::string_view(buffer.data(), got));
    at += got;
    size -= got;
  }
  return hash.Value();
}

}  // namespace batch
