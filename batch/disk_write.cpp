// Safe writes: a hidden file beside the target, flushed and renamed into place; in-place writes with a
// way back for files that several hard links share, and a journal that completes them after a kill.
#include "batch/disk_write.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

using platform::TempFile;

// Makes the open file hold exactly content, writing over it from its start and then cutting it; throws
// EWriteError naming the file.
void WriteInPlace(platform::File& file, std::string_view content) {
  file.WriteAt(content, 0);
  file.Truncate(static_cast<std::int64_t>(content.size()));
  file.Sync();
}

// Makes the open file hold exactly the bytes of from, from from_start to its end, writing over it from its
// start and then cutting it; throws EWriteError naming the file (also when from cannot be read).
void CopyInPlace(platform::File& file, platform::File& from, std::int64_t from_start = 0) {
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  std::int64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    try {
      got = from.ReadAt(buffer.get(), kCopyBufferSize, from_start + done);
    } catch (const platform::EReadError&) {
      throw platform::EWriteError(file.Path());
    }
    if (got == 0) break;
    file.WriteAt(std::string_view(buffer.get(), got), done);
    done += static_cast<std::int64_t>(got);
  }
  file.Truncate(done);
  file.Sync();
}

// Writes pieces to a file through a buffer reused by every file, so that a large text costs no fresh
// memory; throws EWriteError naming the file.
class BufferedWriter {
 public:
  explicit BufferedWriter(platform::File& file) : file_(file) { Buffer().clear(); }

  // Takes the next piece; a large one goes to the file at once instead of through the buffer.
  void Write(std::string_view piece) {
    std::string& buffer = Buffer();
    if (buffer.size() + piece.size() > kBufferBytes || piece.size() >= kDirectBytes) Flush();
    if (piece.size() >= kDirectBytes) {
      Put(piece);
    } else {
      buffer.append(piece);
    }
  }
  // Writes what the buffer holds.
  void Flush() {
    std::string& buffer = Buffer();
    if (!buffer.empty()) Put(buffer);
    buffer.clear();
  }

 private:
  // Writes bytes to the file. Every few megabytes the system is told to start writing them to the disk:
  // the disk then works while the rest is made, instead of all of it waiting for the flush at the end
  // of the run (16 MB: 40 to 38 ms, 128 MB: 195 to 181 ms). Only a hint; its failure changes nothing.
  void Put(std::string_view bytes) {
    file_.Write(bytes);
    written_ += static_cast<std::int64_t>(bytes.size());
    if (written_ - started_ >= kStartWritingBytes) {
      file_.StartWriteBack(started_, written_ - started_);
      started_ = written_;
    }
  }

  // Pieces are written once the buffer would hold more than this.
  static constexpr std::size_t kBufferBytes = 1024 * 1024;
  // Pieces at least this large are written as they come.
  static constexpr std::size_t kDirectBytes = 64 * 1024;
  // Written bytes handed to the disk at a time.
  static constexpr std::int64_t kStartWritingBytes = std::int64_t{4} << 20;
  // The buffer shared by every writer of the thread.
  static std::string& Buffer() {
    thread_local std::string buffer;
    return buffer;
  }

  platform::File& file_;
  // Bytes written so far, and how many of them the disk was told to write.
  std::int64_t written_ = 0;
  std::int64_t started_ = 0;
};

// Flushes the folder that holds path, so that a rename in it survives a crash; failures change nothing.
void SyncFolder(const std::string& path) { platform::FlushFolder(platform::ExtractFileDir(path)); }

// The first bytes of every journal, naming its layout.
constexpr char kJournalMagic[8] = {'Z', 'R', 'V', 'P', 'W', 'J', '0', '2'};
// Journals are written under this prefix and renamed to kJournalPrefix once complete.
constexpr char kJournalTempPrefix[] = "t-";
// The prefix of complete journals, the only ones that are ever written into files.
constexpr char kJournalPrefix[] = "w-";
// Paths longer than this are no journal's: the header is damaged.
constexpr std::uint64_t kMaxJournalPath = 1 << 20;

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

// The fixed start of a journal; path_size bytes of the target's path and text_size bytes of its new text
// follow, and nothing else.
struct JournalHeader {
  char magic[8];            // kJournalMagic
  StoredIdentity target;    // the file the text is for
  std::uint64_t path_size;  // the bytes of its path
  std::uint64_t text_size;  // the bytes of its new text
};
static_assert(sizeof(JournalHeader) == 56, "the journal layout has no padding");

// Returns true when name begins with prefix.
bool HasPrefix(const std::string& name, const char* prefix) {
  return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads exactly size bytes at offset into buffer; returns false on a failure or an early end.
bool ReadExactly(platform::File& file, char* buffer, std::size_t size, std::int64_t offset) noexcept {
  try {
    return file.ReadAt(buffer, size, offset) == size;
  } catch (const platform::EReadError&) {
    return false;
  }
}

// Reads the header of the open journal and checks that the file is a whole journal; returns false
// otherwise.
bool ReadJournalHeader(platform::File& journal, JournalHeader& header) noexcept {
  platform::FileStatus status;
  try {
    status = journal.Status();
  } catch (const platform::EReadError&) {
    return false;
  }
  if (!ReadExactly(journal, reinterpret_cast<char*>(&header), sizeof header, 0)) return false;
  if (std::memcmp(header.magic, kJournalMagic, sizeof header.magic) != 0) return false;
  if (header.path_size == 0 || header.path_size > kMaxJournalPath) return false;
  const auto size = static_cast<std::uint64_t>(status.size);
  return header.text_size <= size && size - header.text_size == sizeof header + header.path_size;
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

// Copies size bytes from the start of from to the position of to; throws EWriteError naming to (also
// when from ends early or cannot be read).
void PutCopy(platform::File& to, platform::File& from, std::uint64_t size) {
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBufferSize, size - done));
    if (!ReadExactly(from, buffer.get(), part, static_cast<std::int64_t>(done))) {
      throw platform::EWriteError(to.Path());
    }
    to.Write(std::string_view(buffer.get(), part));
    done += part;
  }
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

// Deletes the journal being written at path that a killed run left; it never counted, as the write in place
// begins only once the journal has its final name.
void RemoveAbandonedJournal(const std::string& path) {
  const platform::File journal = OpenUnheldJournal(path);
  if (journal.IsOpen()) platform::RemoveEntry(path);
}

// Writes the new text of the complete journal at path into its target and deletes the journal, when no run
// holds the journal and its path still leads to the very file it was made for; otherwise changes nothing.
void CompleteJournal(const std::string& folder, const std::string& path) {
  platform::File journal = OpenUnheldJournal(path);
  if (!journal.IsOpen()) return;
  JournalHeader header{};
  if (!ReadJournalHeader(journal, header)) return;
  std::string target_path(static_cast<std::size_t>(header.path_size), '\0');
  if (!ReadExactly(journal, target_path.data(), target_path.size(), sizeof header)) return;

  // Only the same file is written: nothing is opened that is not it (a device opened for writing may act
  // on its own), and a file that has taken the path since keeps its content, as does the journal. A file
  // made read-only since, or held by another opener, waits for a later call, as a write would.
  const std::optional<platform::FileStatus> status = platform::StatusOf(target_path, true);
  if (!status || status->kind != platform::FileKind::kRegular ||
      status->id != platform::FileId{header.target.volume, header.target.index}) {
    return;
  }
  platform::File target = platform::File::OpenToReplace(target_path);
  if (!target.IsOpen()) return;
  try {
    if (!(IdentityOf(target) == header.target)) return;
    CopyInPlace(target, journal, static_cast<std::int64_t>(sizeof header + header.path_size));
  } catch (const platform::EReadError&) {
    return;
  } catch (const platform::EWriteError&) {
    return;
  }
  platform::RemoveEntry(path);
  platform::FlushFolder(folder);
}

// Opens for writing the file that path leads to, through a link where path is one, and sets real to that
// file's path (the new text must replace the file, not the link). Returns an invalid File when there is
// no such file or it cannot be held. The common case, no link, costs no extra look at the path.
platform::File HoldForWrite(const std::string& path, std::string& real) {
  bool is_link = false;
  platform::File held = platform::File::OpenForWrite(path, &is_link);
  real = path;
  if (!is_link) return held;
  real = platform::ResolveLinks(path);
  if (real.empty()) return platform::File();
  return platform::File::OpenForWrite(real);
}

// Renames the complete working file over real, the file held for writing; throws EFCreateError naming the
// shown path when the rename fails. The working file first gets the held file's owner and permissions.
void MoveIntoPlace(TempFile& temp, const std::string& real, platform::File& held) {
  temp.TakeAccessOf(held);
  temp.Replace(real, std::move(held));
}

// After a failed write in place of held (whose journal is pending): puts original back when it is known,
// or else the complete copy beside the file (temp, when it exists) in its place; the journal goes once the
// file is whole again, and stays for the next run otherwise.
void UndoFailedWrite(platform::File& held, const std::string& real, std::optional<std::string_view> original,
                     TempFile& temp, PendingWrite& pending) {
  try {
    // Without the old text, the complete copy beside the file takes its place instead.
    if (!original) throw platform::EWriteError(held.Path());
    WriteInPlace(held, *original);
    pending.Discard();
  } catch (const platform::EWriteError&) {
    try {
      temp.Replace(real, std::move(held));
      SyncFolder(real);
      pending.Discard();
    } catch (const std::runtime_error&) {
    }
  }
}

}  // namespace

void ReplaceContents(const std::string& path, std::string_view content, std::string_view original,
                     platform::File held) {
  // Holding the file for writing keeps other openers out and refuses a read-only or held file, as
  // creating it anew would.
  std::string real = path;
  if (!held.IsOpen()) held = HoldForWrite(path, real);
  if (!held.IsOpen()) throw platform::EFCreateError(path);

  TempFile temp = TempFile::Beside(real, path);
  if (temp.IsOpen()) temp.file().Write(content);

  if (temp.IsOpen() && held.StatusAtOpen().links == 1) {
    MoveIntoPlace(temp, real, held);
    return;
  }

  // Several names share this file, or its folder takes no new file: write in place, so every name sees
  // the new text. The full text already stands beside it (when the folder allows), so a write that fails
  // here can be undone from the original, or at worst be completed from the copy; the journal completes a
  // write that a kill cuts short. The journal goes as soon as the file is whole again.
  if (temp.IsOpen()) {
    temp.file().Sync();
    temp.file().Close();
  }
  PendingWrite pending = PendingWrite::Store(real, held, content);
  try {
    WriteInPlace(held, content);
  } catch (const platform::EWriteError&) {
    UndoFailedWrite(held, real, original, temp, pending);
    throw;
  }
  pending.Discard();
}

void ReplaceContentsStreamed(const std::string& path, const ContentProducer& produce,
                             std::optional<std::string_view> original, platform::File held) {
  // The same checks and the same ways to the disk as ReplaceContents.
  std::string real = path;
  if (!held.IsOpen()) held = HoldForWrite(path, real);
  if (!held.IsOpen()) throw platform::EFCreateError(path);

  TempFile temp = TempFile::Beside(real, path);
  // Without the old text the file could not be put back after a failed write in place.
  if (!temp.IsOpen() && !original) throw platform::EFCreateError(path);
  if (!temp.IsOpen()) {
    // The folder takes no new file: the contents are written in place, so they are needed whole.
    std::string content;
    produce([&content](std::string_view piece) { content.append(piece); });
    PendingWrite pending = PendingWrite::Store(real, held, content);
    try {
      WriteInPlace(held, content);
    } catch (const platform::EWriteError&) {
      // Best effort: the old text back in place (there is no copy beside it to fall back on, only the
      // journal, which stays for the next run when the file stays torn).
      UndoFailedWrite(held, real, original, temp, pending);
      throw;
    }
    pending.Discard();
    return;
  }
  BufferedWriter writer(temp.file());
  produce([&writer](std::string_view piece) { writer.Write(piece); });
  writer.Flush();

  if (held.StatusAtOpen().links == 1) {
    MoveIntoPlace(temp, real, held);
    return;
  }

  // Several names share this file: it is written in place from the complete copy beside it, which stays
  // there until the write is done, so a failure can be undone from the original or completed from it; the
  // journal completes a write that a kill cuts short.
  temp.file().Sync();
  PendingWrite pending = PendingWrite::StoreCopyOf(real, held, temp.file());
  try {
    CopyInPlace(held, temp.file());
  } catch (const platform::EWriteError&) {
    UndoFailedWrite(held, real, original, temp, pending);
    throw;
  }
  pending.Discard();
}

void CopyToBackup(const std::string& source, const std::string& backup_path) {
  platform::File src = platform::File::OpenRead(source, platform::ShareMode::kNoShare);

  // A file already at the backup path is held while its successor is written, so that a read-only or
  // held backup, or a folder in its place, is refused as creating it anew would be.
  platform::File old_backup;
  if (platform::StatusOf(backup_path, false)) {
    old_backup = platform::File::OpenForWrite(backup_path);
    if (!old_backup.IsOpen()) throw platform::EFCreateError(backup_path);
  }

  TempFile temp = TempFile::Beside(backup_path, backup_path);
  if (!temp.IsOpen()) throw platform::EFCreateError(backup_path);
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  while (const std::size_t got = src.Read(buffer.get(), kCopyBufferSize)) {
    temp.file().Write(std::string_view(buffer.get(), got));
  }
  temp.file().SetPermissions(src.StatusAtOpen().permissions | 0200);
  temp.Replace(backup_path, std::move(old_backup));
}

namespace {

// Files at least this large are read into memory of their own, mapped for them.
constexpr std::size_t kMapAtOnceBytes = 256 * 1024;

}  // namespace

FileBytes ReadWhole(platform::File& file) {
  // Memory in large pages (platform::LargeBuffer), filled by reading: few faults, no zero-filling by the
  // program, and a file that shrinks or grows meanwhile is read as it is then.
  FileBytes bytes;
  const std::int64_t size_at_open = file.StatusAtOpen().size;
  const std::size_t capacity = size_at_open > 0 ? static_cast<std::size_t>(size_at_open) : 0;
  if (capacity < kMapAtOnceBytes) {
    // A small file costs a few pages at most: the heap serves it without further system calls.
    bytes.small_.resize(capacity + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == bytes.small_.size()) bytes.small_.resize(got * 2);
      const std::size_t asked = bytes.small_.size() - got;
      const std::size_t part = file.Read(bytes.small_.data() + got, asked);
      if (part == 0) break;
      got += part;
      // A read that found fewer bytes than asked, just where the file was known to end, met the end: no
      // further read is needed to learn it.
      if (part < asked && got == capacity) break;
    }
    bytes.small_.resize(got);
    return bytes;
  }
  for (;;) {
    if (bytes.size_ == bytes.large_.capacity())
      bytes.large_.Grow(std::max(capacity + 1, bytes.size_ + 1), bytes.size_);
    const std::size_t part =
        file.Read(bytes.large_.data() + bytes.size_, bytes.large_.capacity() - bytes.size_);
    if (part == 0) return bytes;
    bytes.size_ += part;
  }
}

void FinishInterruptedWrites() {
  const std::string folder = platform::PendingWritesFolder(false);
  if (folder.empty()) return;
  for (const std::string& name : NamesWithPrefix(folder, kJournalTempPrefix)) {
    RemoveAbandonedJournal(folder + "/" + name);
  }
  // Oldest first: when two killed runs left journals for one file, the later text is the one that stays.
  std::vector<std::pair<std::int64_t, std::string>> journals;
  for (const std::string& name : NamesWithPrefix(folder, kJournalPrefix)) {
    const std::optional<platform::FileStatus> status = platform::StatusOf(folder + "/" + name, false);
    if (status && status->kind == platform::FileKind::kRegular)
      journals.emplace_back(status->modified_ns, name);
  }
  std::sort(journals.begin(), journals.end());
  for (const auto& journal : journals) CompleteJournal(folder, folder + "/" + journal.second);
}

PendingWrite::~PendingWrite() = default;
PendingWrite::PendingWrite(PendingWrite&& other) noexcept = default;
PendingWrite& PendingWrite::operator=(PendingWrite&& other) noexcept = default;

PendingWrite PendingWrite::Store(const std::string& path, const platform::File& target,
                                 std::string_view content) {
  return StoreImpl(path, target, &content, nullptr);
}

PendingWrite PendingWrite::StoreCopyOf(const std::string& path, const platform::File& target,
                                       platform::File& from) {
  return StoreImpl(path, target, nullptr, &from);
}

PendingWrite PendingWrite::StoreImpl(const std::string& path, const platform::File& target,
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
    TempFile temp = TempFile::InFolder(folder, kJournalTempPrefix);
    if (!temp.IsOpen()) return {};
    std::string start(sizeof header, '\0');
    std::memcpy(start.data(), &header, sizeof header);
    start.append(path);
    platform::File& journal = temp.file();
    journal.Write(start);
    if (content != nullptr) {
      journal.Write(*content);
    } else {
      PutCopy(journal, *from, header.text_size);
    }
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

void FlushWrites() { platform::FlushWrittenFiles(); }

CopyResult CopyToNewFile(platform::File& source, const std::string& target, unsigned mode) {
  platform::File copy = platform::File::CreateNew(target, mode);
  if (!copy.IsOpen()) return CopyResult::kTargetExists;
  // Until the copy is complete and flushed, the new file is ours to remove again.
  struct Guard {
    const std::string& path;
    bool done = false;
    ~Guard() {
      if (!done) platform::RemoveEntry(path);
    }
  } guard{target};

  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  while (const std::size_t got = source.Read(buffer.get(), kCopyBufferSize)) {
    copy.Write(std::string_view(buffer.get(), got));
  }
  copy.Sync();
  copy.Close();
  guard.done = true;
  return CopyResult::kCopied;
}

}  // namespace batch
