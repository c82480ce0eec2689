// Open files with share modes, the way the batch operations open, create, read and write them, and the
// status of a file in the program's own terms.
//
// Share modes are locks over the whole file that conflict between any two opens, also two opens within one
// process (open-file-description locks on Linux, share modes on Windows):
//   - OpenRead(kShareRead) lets other shared readers open the file and refuses writers;
//   - OpenRead(kNoShare) refuses to open a file that anyone else holds, and keeps writers out while it is
//   open;
//   - Create, CreateNew, OpenForWrite and OpenToReplace keep everybody else out while the file is open.
// A conflict fails the open as a sharing violation does. Tests can therefore play "another program holding
// the file" by keeping a File of their own open on it. Only regular files can be opened.
//
// Failures are the exceptions of platform/errors.h, naming the path the File was opened with; an open that
// documents an invalid File instead says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The system's own handle of an open file (a descriptor on Linux, a HANDLE on Windows), for the platform
// layer's files only.
using NativeHandle = std::intptr_t;
// The handle of no file.
inline constexpr NativeHandle kNoHandle = -1;

// How an open for reading shares the file with other opens.
enum class ShareMode {
  kShareRead,  // other readers allowed, writers refused
  kNoShare,    // nobody else may have the file open
};

// What an entry of a folder is.
enum class FileKind {
  kRegular,    // a file with contents
  kDirectory,  // a folder
  kSymlink,    // a symbolic link (only where links are not followed)
  kOther,      // a device, a pipe, a socket
};

// What identifies a file on this machine while it exists: its volume and its number there.
struct FileId {
  std::uint64_t volume = 0;  // the device (Linux) or volume serial number (Windows)
  std::uint64_t index = 0;   // the inode (Linux) or file index (Windows)

  bool operator==(const FileId&) const = default;
};

// A FileId together with what tells apart two files that had it one after the other (a number freed and
// given to a new file at once, as ext4 does): the inode generation and birth time where the file system
// keeps them, zero where it does not.
struct LastingFileId {
  FileId id;                     // the file's identity now
  std::uint64_t generation = 0;  // the inode generation (Linux) or the upper half of a 128-bit file id
  std::int64_t birth_ns = 0;     // the birth time in nanoseconds since 1970

  bool operator==(const LastingFileId&) const = default;
};

// A file's status as the system reports it.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::int64_t size = 0;          // bytes
  std::uint64_t links = 0;        // names the file has (hard links)
  FileId id;                      // which file it is
  std::uint32_t permissions = 0;  // the bits of 07777 (Windows: 0666, or 0444 for a read-only file)
  std::uint32_t owner = 0;        // the owning user (Linux; 0 on Windows)
  std::uint32_t group = 0;        // the owning group (Linux; 0 on Windows)
  std::int64_t modified_ns = 0;   // last change of the contents, nanoseconds since 1970
  std::int64_t changed_ns = 0;    // last change of the contents or the status, nanoseconds since 1970

  // Returns true when nobody has a write bit: the file is read-only (also for an administrator).
  bool IsReadOnly() const { return (permissions & 0222) == 0; }
};

// Returns the status of what path names (links followed unless follow_links is false; then a link is
// reported as kSymlink), or nullopt when there is nothing there or it cannot be read.
std::optional<FileStatus> StatusOf(const std::string& path, bool follow_links);

// An open file; closed (and its lock released) when the object is destroyed. Move-only.
class File {
 public:
  // An invalid File (IsOpen() is false).
  File() = default;
  // Closes the file.
  ~File();
  // Takes over other's handle and lock; other becomes invalid.
  File(File&& other) noexcept;
  // Closes this file, then takes over other's handle and lock.
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing regular file for reading; throws EFOpenError on any failure, a lock conflict included.
  static File OpenRead(const std::string& path, ShareMode mode);
  // Creates a file for writing, or cuts an existing one to zero length, with no sharing; throws EFCreateError
  // when it cannot, also for a read-only file (even for root). A file held by another opener is never cut.
  static File Create(const std::string& path);
  // Creates a new file for reading and writing with no sharing and the given permission bits (before the
  // umask), never over an existing entry: returns an invalid File when something is at path already, throws
  // EFCreateError when it cannot be made for another reason. Deleting its name stays possible meanwhile, as
  // on Linux (on Windows the name goes once the file is closed).
  static File CreateNew(const std::string& path, std::uint32_t permissions);
  // Opens a file for reading and writing with no sharing, creating it when missing and keeping its content;
  // returns an invalid File instead of throwing (also for a read-only file or a lock conflict). Given
  // is_link, a path whose last part is a symbolic link is not followed: the File is invalid and *is_link is
  // set.
  static File OpenForWrite(const std::string& path, bool* is_link = nullptr);
  // Opens an existing regular file for reading and writing with no sharing, to read it and then replace
  // it with nobody changing it in between. A path whose last part is a link is not followed. Returns an
  // invalid File instead of throwing (no such file, a link, a read-only or held file).
  static File OpenToReplace(const std::string& path);

  // Returns the rest of the file from the current position; throws EReadError when reading fails.
  std::string ReadAll();
  // Reads up to size bytes at the current position into buffer; returns how many were read, 0 at the end;
  // throws EReadError.
  std::size_t Read(char* buffer, std::size_t size);
  // Reads up to size bytes at offset into buffer, leaving the position; returns how many were read, fewer
  // only at the end; throws EReadError.
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset);
  // Writes all of bytes at the current position (over partial writes); throws EWriteError when writing
  // fails or the File was opened for reading.
  void Write(std::string_view bytes);
  // Writes all of bytes at offset, leaving the position; throws EWriteError as Write does.
  void WriteAt(std::string_view bytes, std::int64_t offset);
  // Moves the current position to offset from the start; throws EReadError.
  void Seek(std::int64_t offset);
  // Makes the file size bytes long; throws EWriteError.
  void Truncate(std::int64_t size);
  // Flushes the written data to the disk; throws EWriteError when the system reports a failure.
  void Sync();
  // Asks the system to start writing the given range to the disk without waiting for it; only a hint.
  void StartWriteBack(std::int64_t offset, std::int64_t size) noexcept;
  // Sets the permission bits (of 07777); throws EWriteError.
  void SetPermissions(std::uint32_t permissions);
  // Returns the file's size in bytes; throws EReadError when it cannot be read.
  std::int64_t Size() const;
  // Returns the file's status now; throws EReadError.
  FileStatus Status() const;
  // Returns the file's lasting identity; throws EReadError.
  LastingFileId LastingId() const;
  // Gives up the share-mode lock and keeps the file open: on Linux the process may then hold the file for
  // writing while it goes on reading what the file held. A Windows handle keeps its share mode until it is
  // closed (a file to be read and replaced is held first and read through a Duplicate).
  void DropShareLock();
  // Returns a second handle of this very open, for reading only: it shares the position and the share
  // mode (a conflict is only ever between two opens, never between two handles of one), so the file can be
  // read through it while this File is handed on. Throws EReadError.
  File Duplicate() const;
  // Closes the file now; throws EWriteError when the system reports that written data was lost.
  void Close();
  // Names the file shown_path in the failures it reports from now on (a working file reports its target).
  void ReportAs(std::string shown_path) { path_ = std::move(shown_path); }

  // Returns true while the File holds an open file.
  bool IsOpen() const { return handle_ != kNoHandle; }
  // The path the File was opened with (or that ReportAs gave).
  const std::string& Path() const { return path_; }
  // The file's status as it was when the file was opened, kept without a further system call.
  const FileStatus& StatusAtOpen() const { return status_; }

  // The system's handle, for the platform layer's files; kNoHandle for an invalid File.
  NativeHandle Handle() const { return handle_; }
  // Gives up the handle (and its lock) without closing it; the File becomes invalid. For the platform
  // layer's files.
  NativeHandle ReleaseHandle() noexcept { return std::exchange(handle_, kNoHandle); }
  // Takes over an open handle, reading its status; writable tells whether Write may use it. For the
  // platform layer's files.
  static File Adopt(NativeHandle handle, std::string path, bool writable);
  // Adopt for a handle whose status the caller read just now, which spares the system a second look: a
  // run over many small files opens two files for each.
  static File Adopt(NativeHandle handle, std::string path, bool writable, const FileStatus& status);

 private:
  // Closes the handle, ignoring errors.
  void Reset() noexcept;

  NativeHandle handle_ = kNoHandle;
  std::string path_;
  bool writable_ = false;
  FileStatus status_;
};

}  // namespace platform
