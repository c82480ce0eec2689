// Open files on Linux: descriptors whose share modes are open-file-description locks over the whole file.
//
// Such locks belong to the open file description, not to the process, so two opens in one process conflict
// just as two programs do, and closing the descriptor releases the lock.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file.h"

namespace platform {

namespace {

// O_NONBLOCK keeps open() from waiting on a FIFO; reading and writing a regular file do not heed it.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Returns the descriptor of handle.
int Fd(NativeHandle handle) { return static_cast<int>(handle); }

// Closes fd, keeping errno as the failure that led here left it.
void CloseQuietly(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// Returns nanoseconds since 1970 of a time the system reports.
std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Returns the program's status of what stat reported.
FileStatus ToStatus(const struct stat& st) {
  FileStatus status;
  if (S_ISREG(st.st_mode)) {
    status.kind = FileKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = FileKind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    status.kind = FileKind::kSymlink;
  }
  status.size = static_cast<std::int64_t>(st.st_size);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  status.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  status.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  status.owner = static_cast<std::uint32_t>(st.st_uid);
  status.group = static_cast<std::uint32_t>(st.st_gid);
  status.modified_ns = Nanoseconds(st.st_mtim);
  status.changed_ns = Nanoseconds(st.st_ctim);
  return status;
}

// Fills lock with a whole-file request of the given type; l_pid must be 0 for open-file-description locks.
struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;
  return lock;
}

// Takes a whole-file lock without waiting; false when another open holds a conflicting one.
bool Lock(int fd, short type) {
  struct flock lock = WholeFile(type);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Returns true when some other open holds any lock on the file (a write lock conflicts with every lock).
bool OthersHoldLock(int fd) {
  struct flock probe = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return true;
  return probe.l_type != F_UNLCK;
}

// Opens path with flags; returns the descriptor of a regular file and sets st to its status, or returns -1.
int OpenRegular(const std::string& path, int flags, struct stat& st, mode_t mode = 0) {
  const int fd = open(path.c_str(), flags | kOpenFlags, mode);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseQuietly(fd);
    return -1;
  }
  return fd;
}

// Returns true when the mode gives nobody write access.
bool NoWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Opens an existing file for writing (and reading, where the bits allow it), or makes a new one; refuses an
// existing file without write bits, as the file system of a read-only file does even for an administrator.
// Returns -1 on failure.
int OpenWritable(const std::string& path, struct stat& st, int extra_flags = 0) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = OpenRegular(path, O_RDWR | extra_flags, st);
    // A file that only allows writing is still written.
    if (fd < 0 && errno == EACCES) fd = OpenRegular(path, O_WRONLY | extra_flags, st);
    if (fd >= 0) {
      if (NoWriteBits(st.st_mode)) {
        CloseQuietly(fd);
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT) return -1;
    // O_EXCL tells a file that we made (whose mode the umask decides) from one that appeared meanwhile.
    fd = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL | extra_flags, st, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::optional<FileStatus> StatusOf(const std::string& path, bool follow_links) {
  struct stat st {};
  if (path.empty() || (follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
    return std::nullopt;
  }
  return ToStatus(st);
}

void File::Reset() noexcept {
  if (handle_ != kNoHandle) close(Fd(handle_));
  handle_ = kNoHandle;
}

File File::Adopt(NativeHandle handle, std::string path, bool writable) {
  File file;
  file.handle_ = handle;
  file.path_ = std::move(path);
  file.writable_ = writable;
  struct stat st {};
  if (fstat(Fd(handle), &st) == 0) file.status_ = ToStatus(st);
  return file;
}

File File::OpenRead(const std::string& path, ShareMode mode) {
  if (mode == ShareMode::kNoShare) {
    // An exclusive lock needs a descriptor open for writing; it is only used for the lock, never written.
    struct stat st {};
    const int fd = OpenRegular(path, O_RDWR, st);
    if (fd >= 0) {
      File file = Adopt(fd, path, false, ToStatus(st));
      if (!Lock(fd, F_WRLCK)) throw EFOpenError(path);
      return file;
    }
  }
  struct stat st {};
  const int fd = OpenRegular(path, O_RDONLY, st);
  if (fd < 0) throw EFOpenError(path);
  File file = Adopt(fd, path, false, ToStatus(st));
  // Without write access "no sharing" takes the shared lock that keeps writers out, then makes sure that no
  // other open holds the file.
  if (!Lock(fd, F_RDLCK)) throw EFOpenError(path);
  if (mode == ShareMode::kNoShare && OthersHoldLock(fd)) throw EFOpenError(path);
  return file;
}

void File::DropShareLock() {
  if (IsOpen()) Lock(Fd(handle_), F_UNLCK);
}

File File::Duplicate() const {
  // A copy of the descriptor shares the open file description, and with it the lock.
  const int fd = IsOpen() ? fcntl(Fd(handle_), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0) throw EReadError(path_);
  return Adopt(fd, path_, false);
}

File File::Create(const std::string& path) {
  struct stat st {};
  const int fd = OpenWritable(path, st);
  if (fd < 0) throw EFCreateError(path);
  File file = Adopt(fd, path, true, ToStatus(st));
  // The lock comes before the cut, so a file that another opener holds keeps its content.
  if (!Lock(fd, F_WRLCK) || ftruncate(fd, 0) != 0) throw EFCreateError(path);
  file.status_.size = 0;
  return file;
}

File File::CreateNew(const std::string& path, std::uint32_t permissions) {
  struct stat st {};
  const int fd = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, st, static_cast<mode_t>(permissions));
  if (fd < 0) {
    if (errno == EEXIST) return File();
    throw EFCreateError(path);
  }
  File file = Adopt(fd, path, true, ToStatus(st));
  if (!Lock(fd, F_WRLCK)) throw EFCreateError(path);
  return file;
}

File File::OpenForWrite(const std::string& path, bool* is_link) {
  struct stat st {};
  errno = 0;
  const int fd = OpenWritable(path, st, is_link ? O_NOFOLLOW : 0);
  if (is_link) *is_link = fd < 0 && errno == ELOOP;
  if (fd < 0) return File();
  File file = Adopt(fd, path, true, ToStatus(st));
  if (!Lock(fd, F_WRLCK)) return File();
  return file;
}

File File::OpenToReplace(const std::string& path) {
  struct stat st {};
  const int fd = OpenRegular(path, O_RDWR | O_NOFOLLOW, st);
  if (fd < 0) return File();
  File file = Adopt(fd, path, true, ToStatus(st));
  if (NoWriteBits(st.st_mode) || !Lock(fd, F_WRLCK)) return File();
  return file;
}

std::size_t File::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(Fd(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw EReadError(path_);
  }
}

std::size_t File::ReadAt(char* buffer, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(Fd(handle_), buffer + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(path_);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::string File::ReadAll() {
  std::string bytes;
  struct stat st {};
  if (fstat(Fd(handle_), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (const std::size_t got = Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

void File::Write(std::string_view bytes) {
  if (!writable_) throw EWriteError(path_);
  while (!bytes.empty()) {
    const ssize_t put = write(Fd(handle_), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing would loop for ever; the device is full.
    if (put <= 0) throw EWriteError(path_);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void File::WriteAt(std::string_view bytes, std::int64_t offset) {
  if (!writable_) throw EWriteError(path_);
  while (!bytes.empty()) {
    const ssize_t put = pwrite(Fd(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EWriteError(path_);
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += put;
  }
}

void File::Seek(std::int64_t offset) {
  if (lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
    throw EReadError(path_);
  }
}

void File::Truncate(std::int64_t size) {
  if (!writable_ || ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0) throw EWriteError(path_);
}

void File::Sync() {
  if (fsync(Fd(handle_)) != 0) throw EWriteError(path_);
}

void File::StartWriteBack(std::int64_t offset, std::int64_t size) noexcept {
  sync_file_range(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

void File::SetPermissions(std::uint32_t permissions) {
  if (fchmod(Fd(handle_), static_cast<mode_t>(permissions & 07777)) != 0) throw EWriteError(path_);
}

std::int64_t File::Size() const { return Status().size; }

FileStatus File::Status() const {
  struct stat st {};
  if (fstat(Fd(handle_), &st) != 0) throw EReadError(path_);
  return ToStatus(st);
}

LastingFileId File::LastingId() const {
  struct statx stx {};
  if (statx(Fd(handle_), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &stx) != 0) {
    throw EReadError(path_);
  }
  LastingFileId lasting;
  lasting.id.volume = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  lasting.id.index = stx.stx_ino;
  if ((stx.stx_mask & STATX_BTIME) != 0) {
    lasting.birth_ns = Nanoseconds(
        timespec{static_cast<time_t>(stx.stx_btime.tv_sec), static_cast<long>(stx.stx_btime.tv_nsec)});
  }
  // The birth time alone counts in clock ticks of some milliseconds; the generation changes with every use
  // of the inode. The request is declared with a long, though file systems store an int: room for either.
  long generation = 0;
  if (ioctl(Fd(handle_), FS_IOC_GETVERSION, &generation) == 0) {
    lasting.generation = static_cast<std::uint32_t>(generation);
  }
  return lasting;
}

void File::Close() {
  if (!IsOpen()) return;
  const int fd = Fd(ReleaseHandle());
  // Linux releases the descriptor even when close reports an error, so it must not be closed again.
  if (close(fd) != 0 && errno != EINTR) throw EWriteError(path_);
}

}  // namespace platform
