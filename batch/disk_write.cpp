// Safe writes: a hidden file beside the target, flushed and renamed into place; in-place writes with a
// way back for files that several hard links share, and a journal that completes them after a kill.
#include "batch/disk_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/file_info.h"
#include "platform/later_close.h"
#include "platform/paths.h"
#include "platform/state_folder.h"

namespace batch {

namespace {

// Returns the mkostemp template of a hidden file in the folder of target.
std::string TemplateBeside(const std::string& target) {
  std::string path = platform::ExtractFilePath(target);
  path.append(".zorvan-XXXXXX");
  return path;
}

// A hidden file made beside a target; deleted when the object goes, unless it was moved into place.
class TempFile {
 public:
  // Creates an empty file (mode 0600) with a fresh name in the folder of target; IsOpen() tells whether
  // the folder allowed it.
  explicit TempFile(const std::string& target)
      : path_(TemplateBeside(target)), fd_(mkostemp(path_.data(), O_CLOEXEC)), exists_(fd_ >= 0) {}
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (exists_) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Returns true while the file is open.
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, or -1.
  int fd() const { return fd_; }
  // Flushes and closes the file; throws EWriteError naming shown_path when the data may not be stored.
  void SyncAndClose(const std::string& shown_path) {
    if (fsync(fd_) != 0) throw platform::EWriteError(shown_path);
    Close(shown_path);
  }
  // Flushes the file and keeps it open; throws EWriteError naming shown_path.
  void Sync(const std::string& shown_path) {
    if (fsync(fd_) != 0) throw platform::EWriteError(shown_path);
  }
  // Closes the file, leaving the flush to the system (or to FlushWrites); throws EWriteError naming
  // shown_path when the system reports the data lost.
  void Close(const std::string& shown_path) {
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0 && errno != EINTR) throw platform::EWriteError(shown_path);
  }
  // Renames the closed file to target, replacing what is there; returns false when the system refuses.
  bool MoveTo(const std::string& target) {
    if (!exists_ || rename(path_.c_str(), target.c_str()) != 0) return false;
    exists_ = false;
    return true;
  }

 private:
  std::string path_;
  int fd_;
  // True while a file of ours stands at path_.
  bool exists_;
};

// Writes all of bytes at the descriptor's position; throws EWriteError naming shown_path.
void WriteAll(int fd, std::string_view bytes, const std::string& shown_path) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw platform::EWriteError(shown_path);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Makes the open file at fd hold exactly content, writing over it from its start and then cutting it;
// throws EWriteError naming shown_path.
void WriteInPlace(int fd, std::string_view content, const std::string& shown_path) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw platform::EWriteError(shown_path);
    done += static_cast<std::size_t>(put);
  }
  if (ftruncate(fd, static_cast<off_t>(content.size())) != 0 || fsync(fd) != 0) {
    throw platform::EWriteError(shown_path);
  }
}

// Makes the open file at fd hold exactly the bytes of the open file at from_fd from from_start to its end,
// writing over it from its start and then cutting it; throws EWriteError naming shown_path (also when
// from_fd cannot be read).
void CopyInPlace(int fd, int from_fd, const std::string& shown_path, off_t from_start = 0) {
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  off_t done = 0;
  for (;;) {
    const ssize_t got = pread(from_fd, buffer.get(), kCopyBufferSize, from_start + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw platform::EWriteError(shown_path);
    if (got == 0) break;
    std::size_t put_total = 0;
    while (put_total < static_cast<std::size_t>(got)) {
      const ssize_t put = pwrite(fd, buffer.get() + put_total, static_cast<std::size_t>(got) - put_total,
                                 done + static_cast<off_t>(put_total));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw platform::EWriteError(shown_path);
      put_total += static_cast<std::size_t>(put);
    }
    done += got;
  }
  if (ftruncate(fd, done) != 0 || fsync(fd) != 0) throw platform::EWriteError(shown_path);
}

// Writes pieces to a descriptor through a buffer reused by every file, so that a large text costs no
// fresh memory; throws EWriteError naming shown_path.
class BufferedFdWriter {
 public:
  BufferedFdWriter(int fd, const std::string& shown_path) : fd_(fd), shown_path_(shown_path) {
    Buffer().clear();
  }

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
    WriteAll(fd_, bytes, shown_path_);
    written_ += static_cast<off_t>(bytes.size());
    if (written_ - started_ >= kStartWritingBytes) {
      sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
  }

  // Pieces are written once the buffer would hold more than this.
  static constexpr std::size_t kBufferBytes = 1024 * 1024;
  // Pieces at least this large are written as they come.
  static constexpr std::size_t kDirectBytes = 64 * 1024;
  // Written bytes handed to the disk at a time.
  static constexpr off_t kStartWritingBytes = off_t{4} << 20;
  // The buffer shared by every writer of the thread.
  static std::string& Buffer() {
    thread_local std::string buffer;
    return buffer;
  }

  int fd_;
  const std::string& shown_path_;
  // Bytes written so far, and how many of them the disk was told to write.
  off_t written_ = 0;
  off_t started_ = 0;
};

// Flushes the folder that holds path, so that a rename in it survives a crash; failures change nothing.
void SyncFolder(const std::string& path) {
  std::string folder = platform::ExtractFileDir(path);
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The file systems written since the last FlushWrites: a device and a folder on it.
std::vector<std::pair<dev_t, std::string>>& PendingFlushes() {
  static std::vector<std::pair<dev_t, std::string>> pending;
  return pending;
}

// Notes that a file was renamed into place at path, on the device dev, for FlushWrites.
void NoteWritten(const std::string& path, dev_t dev) {
  auto& pending = PendingFlushes();
  for (const auto& [known, folder] : pending) {
    if (known == dev) return;
  }
  std::string folder = platform::ExtractFileDir(path);
  if (folder.empty()) folder.push_back('.');
  pending.emplace_back(dev, std::move(folder));
}

// Gives the file at fd the owner and group of st where the process may, then its permission bits (in this
// order, as a change of owner clears the set-user-ID bits); throws EWriteError naming shown_path when the
// bits cannot be set.
void CopyOwnerAndMode(int fd, const struct stat& st, const std::string& shown_path) {
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    // A user who may not give files away may still keep the group when they belong to it.
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  }
  if (fchmod(fd, st.st_mode & 07777) != 0) throw platform::EWriteError(shown_path);
}

// Renames the complete temporary file over real, the file held for writing, and notes the write for
// FlushWrites. The old file is still held through the rename, so that it is freed when a helper thread
// closes it, not inside the rename; throws EFCreateError naming path when the rename fails.
void MoveIntoPlace(TempFile& temp, const std::string& real, platform::File& held, const std::string& path) {
  const dev_t dev = held.StatusAtOpen().st_dev;
  if (!temp.MoveTo(real)) throw platform::EFCreateError(path);
  platform::CloseLater(std::move(held));
  NoteWritten(real, dev);
}

// Closes a descriptor when it goes.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// Writes all of bytes at the descriptor's position; returns false on any failure.
bool PutAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Reads exactly size bytes at offset into buffer; returns false on a failure or an early end.
bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Flushes the folder itself, so that names made or removed in it survive a crash; failures change nothing.
void SyncDir(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The first bytes of every journal, naming its layout.
constexpr char kJournalMagic[8] = {'Z', 'R', 'V', 'P', 'W', 'J', '0', '1'};
// Journals are written under this prefix and renamed to kJournalPrefix once complete.
constexpr char kJournalTempPrefix[] = "t-";
// The prefix of complete journals, the only ones that are ever written into files.
constexpr char kJournalPrefix[] = "w-";
// Paths longer than this are no journal's: the header is damaged.
constexpr std::uint64_t kMaxJournalPath = 1 << 20;

// What identifies a file beyond its path. An inode freed and given to a new file at the same path (ext4
// hands out the number just freed) has the same device and number; its generation, where the file system
// keeps one, and its birth time tell the two apart.
struct FileIdentity {
  std::uint64_t dev;         // the device
  std::uint64_t ino;         // the inode number
  std::int64_t btime_sec;    // the birth time's seconds
  std::uint32_t btime_nsec;  // the birth time's nanoseconds
  std::uint32_t generation;  // the inode's generation
  std::uint32_t known;       // kBirthTimeKnown and kGenerationKnown for the fields that hold a value
  std::uint32_t unused;      // zero; keeps the layout free of padding

  bool operator==(const FileIdentity&) const = default;
};
// Bits of FileIdentity::known.
constexpr std::uint32_t kBirthTimeKnown = 1;
constexpr std::uint32_t kGenerationKnown = 2;

// The fixed start of a journal; path_size bytes of the target's path and text_size bytes of its new text
// follow, and nothing else.
struct JournalHeader {
  char magic[8];            // kJournalMagic
  FileIdentity target;      // the file the text is for
  std::uint64_t path_size;  // the bytes of its path
  std::uint64_t text_size;  // the bytes of its new text
};
static_assert(sizeof(JournalHeader) == 64, "the journal layout has no padding");

// Returns true when name begins with prefix.
bool HasPrefix(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Fills id for the open file at fd; returns false when the system cannot say.
bool IdentityOf(int fd, FileIdentity& id) {
  struct statx stx {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &stx) != 0) return false;
  id = FileIdentity{};
  id.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  id.ino = stx.stx_ino;
  if ((stx.stx_mask & STATX_BTIME) != 0) {
    id.btime_sec = stx.stx_btime.tv_sec;
    id.btime_nsec = stx.stx_btime.tv_nsec;
    id.known |= kBirthTimeKnown;
  }
  // The birth time alone counts in clock ticks of some milliseconds; the generation changes with every use
  // of the inode. The request is declared with a long, though file systems store an int: room for either.
  long generation = 0;
  if (ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    id.generation = static_cast<std::uint32_t>(generation);
    id.known |= kGenerationKnown;
  }
  return true;
}

// Reads the header of the journal open at fd and checks that the file is a whole journal; returns false
// otherwise.
bool ReadJournalHeader(int fd, JournalHeader& header) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!ReadAt(fd, reinterpret_cast<char*>(&header), sizeof header, 0)) return false;
  if (std::memcmp(header.magic, kJournalMagic, sizeof header.magic) != 0) return false;
  if (header.path_size == 0 || header.path_size > kMaxJournalPath) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  return header.text_size <= size && size - header.text_size == sizeof header + header.path_size;
}

// Returns true when the journal open at fd is still the file at path: a run that finished its write has
// deleted it, and another file may have taken its name meanwhile.
bool StillNamed(int fd, const std::string& path) {
  struct stat open_st {};
  struct stat named_st {};
  return fstat(fd, &open_st) == 0 && lstat(path.c_str(), &named_st) == 0 &&
         open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

// Opens the journal at path and locks it without waiting; returns the descriptor, or -1 when it cannot, also
// when a run holds it or it was deleted meanwhile.
int OpenUnheldJournal(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, path)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Renames from to to unless something is at to already; returns false when it cannot.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // File systems without the flag still refuse to link over an existing name.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

// Copies size bytes from the start of the open file at from_fd to fd's position; false on any failure,
// also when from_fd ends early.
bool PutCopy(int fd, int from_fd, std::uint64_t size) {
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBufferSize, size - done));
    if (!ReadAt(from_fd, buffer.get(), part, static_cast<off_t>(done))) return false;
    if (!PutAll(fd, std::string_view(buffer.get(), part))) return false;
    done += part;
  }
  return true;
}

// Deletes every complete journal in folder but keep_name whose target is target and that no run holds.
void DropJournalsFor(const std::string& folder, const FileIdentity& target, const std::string& keep_name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (HasPrefix(entry->d_name, kJournalPrefix) && keep_name != entry->d_name)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const int fd = OpenUnheldJournal(path);
    if (fd < 0) continue;
    const FdCloser closer{fd};
    JournalHeader header{};
    if (ReadJournalHeader(fd, header) && header.target == target) unlink(path.c_str());
  }
}

// Deletes the journal being written at path that a killed run left; it never counted, as the write in place
// begins only once the journal has its final name.
void RemoveAbandonedJournal(const std::string& path) {
  const int fd = OpenUnheldJournal(path);
  if (fd < 0) return;
  unlink(path.c_str());
  close(fd);
}

// Writes the new text of the complete journal at path into its target and deletes the journal, when no run
// holds the journal and its path still leads to the very file it was made for; otherwise changes nothing.
void CompleteJournal(const std::string& folder, const std::string& path) {
  const int fd = OpenUnheldJournal(path);
  if (fd < 0) return;
  const FdCloser close_journal{fd};
  JournalHeader header{};
  if (!ReadJournalHeader(fd, header)) return;
  std::string target(static_cast<std::size_t>(header.path_size), '\0');
  if (!ReadAt(fd, target.data(), target.size(), sizeof header)) return;

  // Only the same file is written: nothing is opened that is not it (a device opened for writing may act
  // on its own), and a file that has taken the path since keeps its content, as does the journal.
  struct stat st {};
  if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != header.target.dev ||
      st.st_ino != header.target.ino) {
    return;
  }
  const int target_fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (target_fd < 0) return;
  const FdCloser close_target{target_fd};
  FileIdentity now{};
  if (!IdentityOf(target_fd, now) || !(now == header.target)) return;
  // A file made read-only since, or held by another opener, waits for a later call, as a write would.
  struct stat target_st {};
  if (fstat(target_fd, &target_st) != 0 || (target_st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(target_fd, F_OFD_SETLK, &lock) != 0) return;
  if (fcntl(target_fd, F_SETFL, fcntl(target_fd, F_GETFL) & ~O_NONBLOCK) != 0) return;
  try {
    CopyInPlace(target_fd, fd, target, static_cast<off_t>(sizeof header + header.path_size));
  } catch (const platform::EWriteError&) {
    return;
  }
  unlink(path.c_str());
  SyncDir(folder);
}

// The file that the link at path finally leads to, or an empty string when it leads nowhere.
std::string LinkTarget(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::string ResolveLinks(const std::string& path) {
  if (!platform::IsSymlink(path)) return path;
  return LinkTarget(path);
}

namespace {

// Opens for writing the file that path leads to, through a link where path is one, and sets real to that
// file's path (the new text must replace the file, not the link). Returns an invalid File when there is
// no such file or it cannot be held. The common case, no link, costs no extra look at the path.
platform::File HoldForWrite(const std::string& path, std::string& real) {
  bool is_link = false;
  platform::File held = platform::File::OpenForWrite(path, &is_link);
  real = path;
  if (!is_link) return held;
  real = LinkTarget(path);
  if (real.empty()) return platform::File();
  return platform::File::OpenForWrite(real);
}

}  // namespace

void ReplaceContents(const std::string& path, std::string_view content, std::string_view original,
                     platform::File held) {
  // Holding the file for writing keeps other openers out and refuses a read-only or held file, as
  // creating it anew would.
  std::string real = path;
  if (!held.IsOpen()) held = HoldForWrite(path, real);
  if (!held.IsOpen()) throw platform::EFCreateError(path);
  const struct stat st = held.StatusAtOpen();

  TempFile temp(real);
  if (temp.IsOpen()) WriteAll(temp.fd(), content, path);

  if (temp.IsOpen() && st.st_nlink == 1) {
    CopyOwnerAndMode(temp.fd(), st, path);
    temp.Close(path);
    MoveIntoPlace(temp, real, held, path);
    return;
  }

  // Several names share this file, or its folder takes no new file: write in place, so every name sees
  // the new text. The full text already stands beside it (when the folder allows), so a write that fails
  // here can be undone from the original, or at worst be completed from the copy; the journal completes a
  // write that a kill cuts short. The journal goes as soon as the file is whole again.
  if (temp.IsOpen()) temp.SyncAndClose(path);
  PendingWrite pending = PendingWrite::Store(real, held.fd(), content);
  try {
    WriteInPlace(held.fd(), content, path);
  } catch (const platform::EWriteError&) {
    try {
      WriteInPlace(held.fd(), original, path);
      pending.Discard();
    } catch (const platform::EWriteError&) {
      if (temp.MoveTo(real)) {
        SyncFolder(real);
        pending.Discard();
      }
    }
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
  const struct stat st = held.StatusAtOpen();

  TempFile temp(real);
  // Without the old text the file could not be put back after a failed write in place.
  if (!temp.IsOpen() && !original) throw platform::EFCreateError(path);
  if (!temp.IsOpen()) {
    // The folder takes no new file: the contents are written in place, so they are needed whole.
    std::string content;
    produce([&content](std::string_view piece) { content.append(piece); });
    PendingWrite pending = PendingWrite::Store(real, held.fd(), content);
    try {
      WriteInPlace(held.fd(), content, path);
    } catch (const platform::EWriteError&) {
      // Best effort: the old text back in place (there is no copy beside it to fall back on, only the
      // journal, which stays for the next run when the file stays torn).
      try {
        WriteInPlace(held.fd(), *original, path);
        pending.Discard();
      } catch (const platform::EWriteError&) {
      }
      throw;
    }
    pending.Discard();
    return;
  }
  BufferedFdWriter writer(temp.fd(), path);
  produce([&writer](std::string_view piece) { writer.Write(piece); });
  writer.Flush();

  if (st.st_nlink == 1) {
    CopyOwnerAndMode(temp.fd(), st, path);
    temp.Close(path);
    MoveIntoPlace(temp, real, held, path);
    return;
  }

  // Several names share this file: it is written in place from the complete copy beside it, which stays
  // there until the write is done, so a failure can be undone from the original or completed from it; the
  // journal completes a write that a kill cuts short.
  temp.Sync(path);
  PendingWrite pending = PendingWrite::StoreCopyOf(real, held.fd(), temp.fd());
  try {
    CopyInPlace(held.fd(), temp.fd(), path);
  } catch (const platform::EWriteError&) {
    try {
      // Without the old text, the complete copy beside the file takes its place instead.
      if (!original) throw platform::EWriteError(path);
      WriteInPlace(held.fd(), *original, path);
      pending.Discard();
    } catch (const platform::EWriteError&) {
      if (temp.MoveTo(real)) {
        SyncFolder(real);
        pending.Discard();
      }
    }
    throw;
  }
  pending.Discard();
}

void CopyToBackup(const std::string& source, const std::string& backup_path) {
  platform::File src = platform::File::OpenRead(source, platform::ShareMode::kNoShare);
  struct stat src_st {};
  if (fstat(src.fd(), &src_st) != 0) throw platform::EReadError(source);

  // A file already at the backup path is held while its successor is written, so that a read-only or
  // held backup, or a folder in its place, is refused as creating it anew would be.
  platform::File old_backup;
  struct stat old_st {};
  if (lstat(backup_path.c_str(), &old_st) == 0) {
    old_backup = platform::File::OpenForWrite(backup_path);
    if (!old_backup.IsOpen()) throw platform::EFCreateError(backup_path);
  }

  TempFile temp(backup_path);
  if (!temp.IsOpen()) throw platform::EFCreateError(backup_path);
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  while (const std::size_t got = src.Read(buffer.get(), kCopyBufferSize)) {
    WriteAll(temp.fd(), std::string_view(buffer.get(), got), backup_path);
  }
  if (fchmod(temp.fd(), (src_st.st_mode & 0777) | S_IWUSR) != 0) throw platform::EWriteError(backup_path);
  temp.Close(backup_path);
  if (!temp.MoveTo(backup_path)) throw platform::EFCreateError(backup_path);
  NoteWritten(backup_path, src_st.st_dev);
}

void ReserveAtOnce(std::string& text, std::size_t size) {
  text.reserve(size);
  // Only worth a system call for buffers of many pages; a kernel without MADV_POPULATE_WRITE (23) refuses
  // it, and the pages then come one fault at a time as before.
  constexpr std::size_t kPage = 4096;
  constexpr int kPopulateWrite = 23;
  if (size < 64 * kPage) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + size) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
}

namespace {

// Files at least this large are read into memory of their own, mapped for them.
constexpr std::size_t kMapAtOnceBytes = 256 * 1024;

}  // namespace

FileBytes ReadWhole(platform::File& file) {
  // Memory in large pages (platform::LargeBuffer), filled by read(): few faults, no zero-filling by the
  // program, and a file that shrinks or grows meanwhile is read as it is then.
  FileBytes bytes;
  const auto size_at_open = file.StatusAtOpen().st_size;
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
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  // Oldest first: when two killed runs left journals for one file, the later text is the one that stays.
  std::vector<std::pair<struct timespec, std::string>> journals;
  std::vector<std::string> abandoned;
  while (const dirent* entry = readdir(dir)) {
    struct stat st {};
    if (HasPrefix(entry->d_name, kJournalTempPrefix)) {
      abandoned.emplace_back(entry->d_name);
    } else if (HasPrefix(entry->d_name, kJournalPrefix) &&
               fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      journals.emplace_back(st.st_mtim, entry->d_name);
    }
  }
  closedir(dir);
  for (const std::string& name : abandoned) RemoveAbandonedJournal(folder + "/" + name);
  std::sort(journals.begin(), journals.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec < b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec < b.first.tv_nsec;
    return a.second < b.second;
  });
  for (const auto& journal : journals) CompleteJournal(folder, folder + "/" + journal.second);
}

PendingWrite::~PendingWrite() { Close(); }

PendingWrite::PendingWrite(PendingWrite&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PendingWrite& PendingWrite::operator=(PendingWrite&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void PendingWrite::Close() noexcept {
  // Closing the last descriptor of the journal releases its lock.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

PendingWrite PendingWrite::Store(const std::string& path, int target_fd, std::string_view content) {
  return StoreImpl(path, target_fd, &content, -1);
}

PendingWrite PendingWrite::StoreCopyOf(const std::string& path, int target_fd, int from_fd) {
  return StoreImpl(path, target_fd, nullptr, from_fd);
}

PendingWrite PendingWrite::StoreImpl(const std::string& path, int target_fd, const std::string_view* content,
                                     int from_fd) {
  if (path.empty() || path.size() > kMaxJournalPath) return {};
  JournalHeader header{};
  std::memcpy(header.magic, kJournalMagic, sizeof header.magic);
  if (!IdentityOf(target_fd, header.target)) return {};
  header.path_size = path.size();
  if (content != nullptr) {
    header.text_size = content->size();
  } else {
    struct stat from_st {};
    if (fstat(from_fd, &from_st) != 0) return {};
    header.text_size = static_cast<std::uint64_t>(from_st.st_size);
  }
  const std::string folder = platform::PendingWritesFolder(true);
  if (folder.empty()) return {};

  std::string temp_path = folder + "/" + kJournalTempPrefix + "XXXXXX";
  PendingWrite journal;
  journal.fd_ = mkostemp(temp_path.data(), O_CLOEXEC);
  if (journal.fd_ < 0) return {};
  // Locked from the start, so that FinishInterruptedWrites never takes it for the remains of a killed run.
  std::string start(sizeof header, '\0');
  std::memcpy(start.data(), &header, sizeof header);
  start.append(path);
  const std::string final_path =
      folder + "/" + kJournalPrefix + temp_path.substr(temp_path.size() - std::strlen("XXXXXX"));
  const bool stored = flock(journal.fd_, LOCK_EX | LOCK_NB) == 0 && PutAll(journal.fd_, start) &&
                      (content != nullptr ? PutAll(journal.fd_, *content)
                                          : PutCopy(journal.fd_, from_fd, header.text_size)) &&
                      fsync(journal.fd_) == 0 && RenameNoReplace(temp_path, final_path);
  if (!stored) {
    unlink(temp_path.c_str());
    return {};
  }
  SyncDir(folder);
  journal.path_ = final_path;
  return journal;
}

void PendingWrite::Discard() noexcept {
  if (fd_ < 0) return;
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder = path_.substr(0, slash);
  JournalHeader header{};
  if (ReadJournalHeader(fd_, header)) DropJournalsFor(folder, header.target, path_.substr(slash + 1));
  unlink(path_.c_str());
  SyncDir(folder);
  Close();
}

void FlushWrites() {
  for (const auto& [dev, folder] : PendingFlushes()) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    syncfs(fd);
    close(fd);
  }
  PendingFlushes().clear();
  // Freeing the replaced files and flushing the new ones wait for the disk side by side.
  platform::WaitForLaterCloses();
}

CopyResult CopyToNewFile(platform::File& source, const std::string& target, unsigned mode) {
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) {
    if (errno == EEXIST) return CopyResult::kTargetExists;
    throw platform::EFCreateError(target);
  }
  // Until the copy is complete and flushed, the new file is ours to remove again.
  struct Guard {
    int fd;
    const std::string& path;
    bool done = false;
    ~Guard() {
      if (fd >= 0) close(fd);
      if (!done) unlink(path.c_str());
    }
  } guard{fd, target};

  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  while (const std::size_t got = source.Read(buffer.get(), kCopyBufferSize)) {
    WriteAll(fd, std::string_view(buffer.get(), got), target);
  }
  if (fsync(fd) != 0) throw platform::EWriteError(target);
  guard.fd = -1;
  if (close(fd) != 0 && errno != EINTR) throw platform::EWriteError(target);
  guard.done = true;
  return CopyResult::kCopied;
}

}  // namespace batch
