// Open files with share modes, the way the batch operations open, create and write them.
//
// Share modes are modelled by open-file-description locks (fcntl F_OFD_SETLK) over the whole file, which
// conflict between any two opens, also two opens within one process:
//   - OpenRead(kShareRead) holds a shared lock: other shared readers may open the file, writers are refused;
//   - OpenRead(kNoShare) refuses to open a file that anyone else holds, and keeps writers out while it is
//   open;
//   - Create and OpenForWrite hold an exclusive lock: nobody else may open the file meanwhile.
// A conflict fails the open as a sharing violation does. Tests can therefore play "another program holding
// the file" by keeping a File of their own open on it. Only regular files can be opened.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// How an open for reading shares the file with other opens.
enum class ShareMode {
  kShareRead,  // other readers allowed, writers refused
  kNoShare,    // nobody else may have the file open
};

// An open file; closed (and its lock released) when the object is destroyed. Move-only.
class File {
 public:
  // An invalid File (IsOpen() is false).
  File() = default;
  // Closes the file.
  ~File();
  // Takes over other's descriptor and lock; other becomes invalid.
  File(File&& other) noexcept;
  // Closes this file, then takes over other's descriptor and lock.
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing regular file for reading; throws EFOpenError on any failure, a lock conflict included.
  static File OpenRead(const std::string& path, ShareMode mode);
  // Creates a file for writing, or cuts an existing one to zero length, with no sharing; throws EFCreateError
  // when it cannot, also for a read-only file (even for root). A file held by another opener is never cut.
  static File Create(const std::string& path);
  // Opens a file for writing with no sharing, creating it when missing and keeping its content; returns an
  // invalid File instead of throwing (also for a read-only file or a lock conflict). Given is_link, a path
  // whose last part is a symbolic link is not followed: the File is invalid and *is_link is set.
  static File OpenForWrite(const std::string& path, bool* is_link = nullptr);
  // Opens an existing regular file for reading and writing with no sharing, to read it and then replace
  // it with nobody changing it in between. A path whose last part is a link is not followed. Returns an
  // invalid File instead of throwing (no such file, a link, a read-only or held file).
  static File OpenToReplace(const std::string& path);

  // Returns the rest of the file from the current position; throws EReadError when reading fails.
  std::string ReadAll();
  // Reads up to size bytes into buffer; returns how many were read, 0 at the end; throws EReadError.
  std::size_t Read(char* buffer, std::size_t size);
  // Writes all of bytes (over partial writes); throws EWriteError when writing fails or the File was opened
  // for reading.
  void Write(std::string_view bytes);
  // Returns the file's size in bytes; throws EReadError when it cannot be read.
  std::int64_t Size() const;
  // Gives up the share-mode lock and keeps the file open: the process may then replace the file itself
  // while it goes on reading what the file held.
  void DropShareLock();
  // Flushes the written data to the disk; throws EWriteError when the system reports a failure.
  void Sync();
  // Closes the file now; throws EWriteError when the system reports that written data was lost.
  void Close();
  // Gives up the open descriptor (and its lock) without closing it; the File becomes invalid. Returns -1
  // for an invalid File.
  int ReleaseDescriptor() noexcept;

  // The descriptor, or -1 when the File is invalid.
  int fd() const { return fd_; }
  // Returns true while the File holds an open descriptor.
  bool IsOpen() const { return fd_ >= 0; }
  // The path the File was opened with.
  const std::string& Path() const { return path_; }
  // The file's status as it was when the file was opened (size, links, owner, mode), read without a
  // further system call.
  const struct stat& StatusAtOpen() const { return status_; }

 private:
  // Takes over an open descriptor with its status; writable tells whether Write may use it.
  File(int fd, std::string path, bool writable, const struct stat& status)
      : fd_(fd), path_(std::move(path)), writable_(writable), status_(status) {}
  // Closes the descriptor, ignoring errors.
  void Reset() noexcept;

  int fd_ = -1;
  std::string path_;
  bool writable_ = false;
  struct stat status_ {};
};

}  // namespace platform
