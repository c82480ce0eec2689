// Open files whose share modes are open-file-description locks over the whole file.
//
// Such locks belong to the open file description, not to the process, so two opens in one process conflict
// just as two programs do, and closing the descriptor releases the lock.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace platform {

namespace {

// O_NONBLOCK keeps open() from waiting on a FIFO; it is cleared again once the file is known to be regular.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Closes fd, keeping errno as the failure that led here left it.
void CloseQuietly(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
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
// The descriptor stays non-blocking (so that opening a FIFO never waits), which reading and writing a regular
// file do not heed.
int OpenRegular(const std::string& path, int flags, struct stat& st, mode_t mode = 0) {
  const int fd = open(path.c_str(), flags | kOpenFlags, mode);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseQuietly(fd);
    return -1;
  }
  return fd;
}

// Opens an existing file for writing, or makes a new one; refuses an existing file without write bits, as the
// file system of a read-only file does even for an administrator. Returns -1 on failure.
int OpenWritable(const std::string& path, struct stat& st, int extra_flags = 0) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = OpenRegular(path, O_WRONLY | extra_flags, st);
    if (fd >= 0) {
      if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        CloseQuietly(fd);
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT) return -1;
    // O_EXCL tells a file that we made (whose mode the umask decides) from one that appeared meanwhile.
    fd = OpenRegular(path, O_WRONLY | O_CREAT | O_EXCL | extra_flags, st, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

File::~File() { Reset(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), writable_(other.writable_), status_(other.status_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    writable_ = other.writable_;
    status_ = other.status_;
    other.fd_ = -1;
  }
  return *this;
}

void File::Reset() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

File File::OpenRead(const std::string& path, ShareMode mode) {
  if (mode == ShareMode::kNoShare) {
    // An exclusive lock needs a descriptor open for writing; it is only used for the lock, never written.
    struct stat st {};
    const int fd = OpenRegular(path, O_RDWR, st);
    if (fd >= 0) {
      File file(fd, path, false, st);
      if (!Lock(fd, F_WRLCK)) throw EFOpenError(path);
      return file;
    }
  }
  struct stat st {};
  const int fd = OpenRegular(path, O_RDONLY, st);
  if (fd < 0) throw EFOpenError(path);
  File file(fd, path, false, st);
  // Without write access "no sharing" takes the shared lock that keeps writers out, then makes sure that no
  // other open holds the file.
  if (!Lock(fd, F_RDLCK)) throw EFOpenError(path);
  if (mode == ShareMode::kNoShare && OthersHoldLock(fd)) throw EFOpenError(path);
  return file;
}

void File::DropShareLock() {
  if (fd_ >= 0) Lock(fd_, F_UNLCK);
}

File File::Create(const std::string& path) {
  struct stat st {};
  const int fd = OpenWritable(path, st);
  if (fd < 0) throw EFCreateError(path);
  File file(fd, path, true, st);
  // The lock comes before the cut, so a file that another opener holds keeps its content.
  if (!Lock(fd, F_WRLCK) || ftruncate(fd, 0) != 0) throw EFCreateError(path);
  return file;
}

File File::OpenForWrite(const std::string& path, bool* is_link) {
  struct stat st {};
  errno = 0;
  const int fd = OpenWritable(path, st, is_link ? O_NOFOLLOW : 0);
  if (is_link) *is_link = fd < 0 && errno == ELOOP;
  if (fd < 0) return File();
  File file(fd, path, true, st);
  if (!Lock(fd, F_WRLCK)) return File();
  return file;
}

File File::OpenToReplace(const std::string& path) {
  struct stat st {};
  const int fd = OpenRegular(path, O_RDWR | O_NOFOLLOW, st);
  if (fd < 0) return File();
  File file(fd, path, true, st);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !Lock(fd, F_WRLCK)) return File();
  return file;
}

std::size_t File::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw EReadError(path_);
  }
}

std::string File::ReadAll() {
  std::string bytes;
  struct stat st {};
  if (fstat(fd_, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (const std::size_t got = Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

void File::Write(std::string_view bytes) {
  if (!writable_) throw EWriteError(path_);
  while (!bytes.empty()) {
    const ssize_t put = write(fd_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing would loop for ever; the device is full.
    if (put <= 0) throw EWriteError(path_);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::int64_t File::Size() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) throw EReadError(path_);
  return static_cast<std::int64_t>(st.st_size);
}

void File::Sync() {
  if (fsync(fd_) != 0) throw EWriteError(path_);
}

int File::ReleaseDescriptor() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void File::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close reports an error, so it must not be closed again.
  if (close(fd) != 0 && errno != EINTR) throw EWriteError(path_);
}

}  // namespace platform
