// Journals of writes in place: storing one, judging one that a killed run left, completing or dropping it.
#include "batch/write_journal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "batch/file_copy.h"
#include "batch/hash64.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/state_folder.h"
#include "platform/temp_file.h"
#include "platform/write_back.h"

namespace batch {

namespace {

// The first bytes of every journal, naming its layout.
constexpr char kJournalMagic[8] = {'Z', 'R', 'V', 'P', 'W', 'J', '0', '3'};
// Journals are written under this prefix and renamed to kJournalPrefix once complete.
constexpr char kJournalTempPrefix[] = "t-";
// The prefix of complete journals, the only ones that are ever written into files.
constexpr char kJournalPrefix[] = "w-";
// Paths longer than this are no journal's: the header is damaged.
constexpr std::uint64_t kMaxJournalPath = 1 << 20;
// The blocks in which the old text is hashed: a write cut short by a kill has written whole pages, and
// the writes in place start at offset 0 and go in multiples of this.
constexpr std::uint64_t kBlockBytes = 4096;
static_assert(kCopyBufferSize % kBlockBytes == 0, "copies in place go in whole blocks");

// What identifies a journal's file beyond its path, as stored. An inode freed and given to a new file at the
// same path (ext4 hands out the number just freed) has the same device and number; its generation, where
// the file system keeps one, and its birth time tell the two apart.
struct StoredIdentity {
  std::uint64_t volume;      // the device
  std::uint64_t index;       // the inode number
  std::uint64_t generation;  // the inode's generation, or 0
  std::int64_t birth_ns;     // the birth time, or 0

  bool operator==(const StoredIdentity&) const = default;
};

// Returns what identifies file, as a journal stores it; throws EReadError.
StoredIdentity IdentityOf(const platform::File& file) {
  const platform::LastingFileId id = file.LastingId();
  return StoredIdentity{id.id.volume, id.id.index, id.generation, id.birth_ns};
}

// The fixed start of a journal; the target's path, the old text's block hashes and the new text follow, and
// nothing else.
struct JournalHeader {
  char magic[8];            // kJournalMagic
  StoredIdentity target;    // the file the text is for
  std::uint64_t path_size;  // the bytes of its path
  std::uint64_t old_size;   // the bytes the file held when the write began
  std::uint64_t text_size;  // the bytes of its new text
  // Hash64 of the old bytes from text_size to the end of their block: a shorter text written whole and
  // not yet cut off leaves that block part new, part old.
  std::uint64_t old_tail_hash;
  std::uint64_t checksum;  // Hash64 of the whole journal with this field 0

  // The number of old blocks, each with its hash.
  std::uint64_t OldBlocks() const { return (old_size + kBlockBytes - 1) / kBlockBytes; }
  // Where the block hashes begin.
  std::uint64_t HashesAt() const { return sizeof(JournalHeader) + path_size; }
  // Where the new text begins.
  std::uint64_t TextAt() const { return HashesAt() + OldBlocks() * sizeof(std::uint64_t); }
};
static_assert(sizeof(JournalHeader) == 80, "the journal layout has no padding");

// Returns header's bytes with its checksum field 0, as the checksum covers them.
std::string_view HeaderBytesForChecksum(JournalHeader& header) {
  header.checksum = 0;
  return std::string_view(reinterpret_cast<const char*>(&header), sizeof header);
}

// Returns true when name begins with prefix.
bool HasPrefix(const std::string& name, const char* prefix) {
  return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads exactly size bytes at offset into buffer; returns false on a failure or an early end.
bool ReadExactly(platform::File& file, char* buffer, std::size_t size, std::uint64_t offset) noexcept {
  try {
    return file.ReadAt(buffer, size, static_cast<std::int64_t>(offset)) == size;
  } catch (const platform::EReadError&) {
    return false;
  }
}

// Returns the checksum of the journal whose header is header, reading the rest of it from journal;
// nullopt when it cannot be read.
std::optional<std::uint64_t> ChecksumOf(platform::File& journal, JournalHeader header) noexcept {
  Hash64 hash;
  hash.Add(HeaderBytesForChecksum(header));
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  const std::uint64_t end = header.TextAt() + header.text_size;
  for (std::uint64_t at = sizeof header; at < end;) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBufferSize, end - at));
    if (!ReadExactly(journal, buffer.get(), part, at)) return std::nullopt;
    hash.Add(std::string_view(buffer.get(), part));
    at += part;
  }
  return hash.Value();
}

// Reads the header of the open journal and checks that the file is a whole, undamaged journal (its size
// and its checksum); returns false otherwise.
bool ReadJournalHeader(platform::File& journal, JournalHeader& header) noexcept {
  std::int64_t size = 0;
  try {
    size = journal.Size();
  } catch (const platform::EReadError&) {
    return false;
  }
  if (!ReadExactly(journal, reinterpret_cast<char*>(&header), sizeof header, 0)) return false;
  if (std::memcmp(header.magic, kJournalMagic, sizeof header.magic) != 0) return false;
  if (header.path_size == 0 || header.path_size > kMaxJournalPath) return false;
  if (header.old_size > static_cast<std::uint64_t>(size) * kBlockBytes ||
      header.text_size > static_cast<std::uint64_t>(size) ||
      static_cast<std::uint64_t>(size) != header.TextAt() + header.text_size) {
    return false;
  }
  const std::optional<std::uint64_t> checksum = ChecksumOf(journal, header);
  return checksum && *checksum == header.checksum;
}

// Opens the journal at path and holds it without waiting; returns an invalid File when it cannot, also
// when a run holds it or it was deleted meanwhile.
platform::File OpenUnheldJournal(const std::string& path) {
  platform::File journal = platform::File::OpenToReplace(path);
  if (!journal.IsOpen()) return journal;
  // A run that finished its write has deleted it, and another file may have taken its name meanwhile.
  const std::optional<platform::FileStatus> named = platform::StatusOf(path, false);
  if (!named || named->id != journal.StatusAtOpen().id) return platform::File();
  return journal;
}

// Returns the names of the entries in folder that begin with prefix.
std::vector<std::string> NamesWithPrefix(const std::string& folder, const char* prefix) {
  std::vector<std::string> names;
  for (const platform::FindEntry& entry : platform::FindEntries(folder, std::string(prefix) + "*")) {
    if (!entry.is_directory && HasPrefix(entry.name, prefix)) names.push_back(entry.name);
  }
  return names;
}

// Deletes every complete journal in folder but keep_name whose target is target and that no run holds.
void DropJournalsFor(const std::string& folder, const StoredIdentity& target, const std::string& keep_name) {
  for (const std::string& name : NamesWithPrefix(folder, kJournalPrefix)) {
    if (name == keep_name) continue;
    const std::string path = folder + "/" + name;
    platform::File journal = OpenUnheldJournal(path);
    if (!journal.IsOpen()) continue;
    JournalHeader header{};
    if (ReadJournalHeader(journal, header) && header.target == target) platform::RemoveEntry(path);
  }
}

// What the file of a journal holds, compared with the journal.
enum class TargetState {
  kTorn,     // blocks of the new text over the old one, as an interrupted write leaves it
  kAllNew,   // the whole new text: the write was done
  kAllOld,   // the whole old text: the write had not begun, or the user put the old text back
  kChanged,  // anything else: changed since
};

// Compares the open target with the journal whose header is header, block by block.
TargetState JudgeTarget(platform::File& target, platform::File& journal, const JournalHeader& header) {
  std::int64_t size_now = 0;
  try {
    size_now = target.Size();
  } catch (const platform::EReadError&) {
    return TargetState::kChanged;
  }
  const auto size = static_cast<std::uint64_t>(size_now);
  const std::uint64_t old_size = header.old_size;
  const std::uint64_t new_size = header.text_size;
  // The sizes a write in place passes through: the old one while it writes within it, then every size
  // up to the new one (a longer text), and the new one once the file is cut.
  if (size != old_size && size != new_size && !(size > old_size && size < new_size)) {
    return TargetState::kChanged;
  }
  std::vector<std::uint64_t> hashes(static_cast<std::size_t>(header.OldBlocks()));
  if (!ReadExactly(journal, reinterpret_cast<char*>(hashes.data()), hashes.size() * sizeof(std::uint64_t),
                   header.HashesAt())) {
    return TargetState::kChanged;
  }
  bool all_old = size == old_size;
  bool all_new = size == new_size;
  char got[kBlockBytes];
  char wanted[kBlockBytes];
  for (std::uint64_t start = 0; start < size; start += kBlockBytes) {
    const std::size_t length = static_cast<std::size_t>(std::min(kBlockBytes, size - start));
    if (!ReadExactly(target, got, length, start)) return TargetState::kChanged;
    const std::string_view block(got, length);
    const std::uint64_t index = start / kBlockBytes;
    const bool is_old = index < hashes.size() && start + length == std::min(start + kBlockBytes, old_size) &&
                        HashOf(block) == hashes[static_cast<std::size_t>(index)];
    const std::size_t new_length = static_cast<std::size_t>(start + length <= new_size ? length
                                                            : new_size > start         ? new_size - start
                                                                                       : 0);
    const bool new_start = new_length > 0 &&
                           ReadExactly(journal, wanted, new_length, header.TextAt() + start) &&
                           std::memcmp(got, wanted, new_length) == 0;
    const bool is_new = new_start && new_length == length;
    // The block where a shorter new text ends, written and not yet cut: new bytes, then old ones.
    const bool is_seam = new_start && new_length < length &&
                         start + length == std::min(start + kBlockBytes, old_size) &&
                         HashOf(block.substr(new_length)) == header.old_tail_hash;
    if (!is_old && !is_new && !is_seam) return TargetState::kChanged;
    all_old = all_old && is_old;
    all_new = all_new && is_new;
    all_old = all_old && !is_seam;
  }
  if (all_new) return TargetState::kAllNew;
  if (all_old) return TargetState::kAllOld;
  return TargetState::kTorn;
}

// What became of one journal.
enum class JournalFate {
  kCompleted,  // its file holds the new text; the journal is gone
  kDropped,    // its file changed or went; the journal is gone
  kKept,       // left for a later call
};

// Judges the complete journal at path and completes or drops it; changes nothing when a run holds it or
// its file cannot be judged now. Sets target to the file it is for.
JournalFate SettleJournal(const std::string& folder, const std::string& path, std::string& target_path,
                          StoredIdentity& target_id) {
  platform::File journal = OpenUnheldJournal(path);
  if (!journal.IsOpen()) return JournalFate::kKept;
  JournalHeader header{};
  if (!ReadJournalHeader(journal, header)) {
    // Damaged: it is no one's text, and is never written into a file.
    platform::RemoveEntry(path);
    return JournalFate::kKept;
  }
  target_id = header.target;
  target_path.assign(static_cast<std::size_t>(header.path_size), '\0');
  if (!ReadExactly(journal, target_path.data(), target_path.size(), sizeof header)) return JournalFate::kKept;

  const auto drop = [&] {
    platform::RemoveEntry(path);
    platform::FlushFolder(folder);
    return JournalFate::kDropped;
  };
  // Only the same file is written: nothing is opened that is not it (a device opened for writing may act
  // on its own). A file that took the path since, or none there, means the journal's file is gone, as long
  // as its folder stands on the journal's volume: a folder missing or on another volume may be a volume not
  // mounted now, and the journal waits for it.
  const std::optional<platform::FileStatus> status = platform::StatusOf(target_path, true);
  if (!status || status->kind != platform::FileKind::kRegular ||
      status->id != platform::FileId{header.target.volume, header.target.index}) {
    const std::optional<platform::FileStatus> folder_status =
        platform::StatusOf(platform::ExtractFileDir(target_path), true);
    if (!folder_status || folder_status->id.volume != header.target.volume) return JournalFate::kKept;
    return drop();
  }
  // A file made read-only since, or held by another opener, waits for a later call, as a write would.
  platform::File target = platform::File::OpenToReplace(target_path);
  if (!target.IsOpen()) return JournalFate::kKept;
  try {
    if (!(IdentityOf(target) == header.target)) return drop();
    switch (JudgeTarget(target, journal, header)) {
      case TargetState::kChanged:
      case TargetState::kAllOld:
        return drop();
      case TargetState::kAllNew:
        break;
      case TargetState::kTorn: {
        const platform::DeferInterrupts whole_write;
        CopyInPlace(target, journal, static_cast<std::int64_t>(header.TextAt()));
        break;
      }
    }
  } catch (const platform::EReadError&) {
    return JournalFate::kKept;
  } catch (const platform::EWriteError&) {
    return JournalFate::kKept;
  }
  platform::RemoveEntry(path);
  platform::FlushFolder(folder);
  return JournalFate::kCompleted;
}

// Deletes the journal being written at path that a killed run left; it never counted, as the write in place
// begins only once the journal has its final name.
void RemoveAbandonedJournal(const std::string& path) {
  const platform::File journal = OpenUnheldJournal(path);
  if (journal.IsOpen()) platform::RemoveEntry(path);
}

// Writes the hashes of the blocks of the open file's whole content to journal, and sets tail_hash to the
// hash of the old bytes from new_size to the end of their block; returns the file's size then. Throws
// EReadError or EWriteError.
std::uint64_t PutOldBlockHashes(platform::File& journal, platform::File& target, std::uint64_t new_size,
                                std::uint64_t& tail_hash) {
  std::string hashes;
  char block[kBlockBytes];
  std::uint64_t size = 0;
  for (;;) {
    const std::size_t got = target.ReadAt(block, kBlockBytes, static_cast<std::int64_t>(size));
    if (got == 0) break;
    const std::uint64_t hash = HashOf(std::string_view(block, got));
    if (new_size >= size && new_size < size + got)
      tail_hash = HashOf(std::string_view(block, got).substr(new_size - size));
    hashes.append(reinterpret_cast<const char*>(&hash), sizeof hash);
    size += got;
    if (got < kBlockBytes) break;
  }
  journal.Write(hashes);
  return size;
}

// Copies size bytes from the start of from to the position of to; throws EWriteError naming to (also when
// from ends early or cannot be read).
void PutCopy(platform::File& to, platform::File& from, std::uint64_t size) {
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBufferSize, size - done));
    if (!ReadExactly(from, buffer.get(), part, done)) throw platform::EWriteError(to.Path());
    to.Write(std::string_view(buffer.get(), part));
    done += part;
  }
}

}  // namespace

JournalReport FinishInterruptedWrites() {
  JournalReport report;
  const std::string folder = platform::PendingWritesFolder(false);
  if (folder.empty()) return report;
  for (const std::string& name : NamesWithPrefix(folder, kJournalTempPrefix)) {
    RemoveAbandonedJournal(folder + "/" + name);
  }
  // Newest first: when two killed runs left journals for one file, the later text is the one to stay,
  // and the older journal of a file that the newer one settled is dropped unread.
  std::vector<std::pair<std::int64_t, std::string>> journals;
  for (const std::string& name : NamesWithPrefix(folder, kJournalPrefix)) {
    const std::optional<platform::FileStatus> status = platform::StatusOf(folder + "/" + name, false);
    if (status && status->kind == platform::FileKind::kRegular)
      journals.emplace_back(status->modified_ns, name);
  }
  std::sort(journals.begin(), journals.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<StoredIdentity> settled;
  for (const auto& journal : journals) {
    const std::string path = folder + "/" + journal.second;
    std::string target_path;
    StoredIdentity target{};
    const bool seen = [&] {
      platform::File held = OpenUnheldJournal(path);
      JournalHeader header{};
      if (!held.IsOpen() || !ReadJournalHeader(held, header)) return false;
      return std::find(settled.begin(), settled.end(), header.target) != settled.end();
    }();
    if (seen) {
      platform::RemoveEntry(path);
      continue;
    }
    const JournalFate fate = SettleJournal(folder, path, target_path, target);
    if (target_path.empty()) continue;
    // A kept journal's file is settled too: an older journal of it must not act before the newer one.
    settled.push_back(target);
    if (fate == JournalFate::kCompleted) report.completed.push_back(target_path);
    if (fate == JournalFate::kDropped) report.dropped.push_back(target_path);
  }
  return report;
}

PendingWrite::~PendingWrite() = default;
PendingWrite::PendingWrite(PendingWrite&& other) noexcept = default;
PendingWrite& PendingWrite::operator=(PendingWrite&& other) noexcept = default;

PendingWrite PendingWrite::Store(const std::string& path, platform::File& target, std::string_view content) {
  return StoreImpl(path, target, &content, nullptr);
}

PendingWrite PendingWrite::StoreCopyOf(const std::string& path, platform::File& target,
                                       platform::File& from) {
  return StoreImpl(path, target, nullptr, &from);
}

PendingWrite PendingWrite::StoreImpl(const std::string& path, platform::File& target,
                                     const std::string_view* content, platform::File* from) {
  if (path.empty() || path.size() > kMaxJournalPath) return {};
  try {
    JournalHeader header{};
    std::memcpy(header.magic, kJournalMagic, sizeof header.magic);
    header.target = IdentityOf(target);
    header.path_size = path.size();
    header.text_size = content != nullptr ? content->size() : static_cast<std::uint64_t>(from->Size());
    const std::string folder = platform::PendingWritesFolder(true);
    if (folder.empty()) return {};

    // Held from the start, so that FinishInterruptedWrites never takes it for the remains of a killed run.
    platform::TempFile temp = platform::TempFile::InFolder(folder, kJournalTempPrefix);
    if (!temp.IsOpen()) return {};
    platform::File& journal = temp.file();
    journal.Write(std::string(sizeof header, '\0'));
    journal.Write(path);
    header.old_size = PutOldBlockHashes(journal, target, header.text_size, header.old_tail_hash);
    if (content != nullptr) {
      journal.Write(*content);
    } else {
      PutCopy(journal, *from, header.text_size);
    }
    const std::optional<std::uint64_t> checksum = ChecksumOf(journal, header);
    if (!checksum) return {};
    header.checksum = *checksum;
    journal.WriteAt(std::string_view(reinterpret_cast<const char*>(&header), sizeof header), 0);
    journal.Sync();
    const std::string final_path =
        folder + "/" + kJournalPrefix + temp.Path().substr(temp.Path().size() - std::strlen("XXXXXX"));
    if (!temp.RenameNoReplace(final_path)) return {};
    platform::FlushFolder(folder);
    PendingWrite pending;
    pending.journal_ = std::move(journal);
    pending.path_ = final_path;
    return pending;
  } catch (const platform::EReadError&) {
  } catch (const platform::EWriteError&) {
  }
  return {};
}

void PendingWrite::Discard() noexcept {
  if (!IsActive()) return;
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder = path_.substr(0, slash);
  JournalHeader header{};
  if (ReadJournalHeader(journal_, header)) DropJournalsFor(folder, header.target, path_.substr(slash + 1));
  platform::RemoveEntry(path_);
  platform::FlushFolder(folder);
  journal_ = platform::File();
  path_.clear();
}

}  // namespace batch
