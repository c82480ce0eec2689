// Open files on Windows: handles from CreateFileW, whose share modes are the share modes of file.h.
//
// A handle opened without FILE_SHARE_WRITE keeps writers out, one opened with no sharing keeps everybody
// out, and the system checks both against every other open, in this process or another. All I/O is binary
// and by 64-bit offsets.
#include <algorithm>
#include <utility>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

using win32::ToHandle;

// Returns true when the attributes mark a link (a symbolic link or a junction) rather than the file itself.
bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Returns the program's status of what an open handle refers to; false when the system cannot say.
bool StatusOfHandle(HANDLE handle, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (IsReparsePoint(info.dwFileAttributes)) {
    status.kind = FileKind::kSymlink;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.kind = FileKind::kDirectory;
  } else if (GetFileType(handle) == FILE_TYPE_DISK) {
    status.kind = FileKind::kRegular;
  } else {
    status.kind = FileKind::kOther;
  }
  status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                          info.nFileSizeLow);
  status.links = info.nNumberOfLinks;
  status.id.volume = info.dwVolumeSerialNumber;
  status.id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  status.modified_ns = win32::ToNanoseconds(info.ftLastWriteTime);
  // The change time counts changes of the status too; where the file system has none, the last write
  // stands in.
  FILE_BASIC_INFO basic;
  status.changed_ns = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
                              basic.ChangeTime.QuadPart != 0
                          ? win32::ToNanoseconds(basic.ChangeTime)
                          : status.modified_ns;
  return true;
}

// Opens path with CreateFileW; returns the handle of a regular file (closing anything else), or
// INVALID_HANDLE_VALUE with the last error set.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE handle = CreateFileW(win32::WidePath(path).c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  // The system refuses to write a read-only file, but not everywhere it runs (Wine lets root): the
  // attribute decides, as it does for every user on Windows.
  const bool read_only_refused =
      regular && (access & GENERIC_WRITE) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (!regular || read_only_refused) {
    CloseHandle(handle);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Returns the current position of handle.
std::int64_t PositionOf(HANDLE handle) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  SetFilePointerEx(handle, zero, &position, FILE_CURRENT);
  return position.QuadPart;
}

// Moves handle to offset; false when the system refuses.
bool MoveTo(HANDLE handle, std::int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

// Sets or clears the read-only attribute of an open file, keeping the other attributes; false on failure.
bool SetReadOnly(HANDLE handle, bool read_only) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  DWORD attributes = basic.FileAttributes;
  attributes = read_only ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  if (attributes == basic.FileAttributes) return true;
  // Zero times mean "leave as it is"; zero attributes would too, so a file with none gets NORMAL.
  FILE_BASIC_INFO change{};
  change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &change, sizeof change) != 0;
}

// The access of the writing opens: reading too, so that a file written can be read back; DELETE lets a
// file opened to be replaced take part in the replacement.
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

}  // namespace

std::optional<FileStatus> StatusOf(const std::string& path, bool follow_links) {
  if (path.empty()) return std::nullopt;
  // Reading attributes needs no sharing from anybody; backup semantics open folders too.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = CreateFileW(win32::WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  FileStatus status;
  const bool ok = StatusOfHandle(handle, status);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  // A path that ends in a separator names a folder; a file there is nothing.
  const char last = path.back();
  if ((last == '/' || last == '\\') && status.kind != FileKind::kDirectory && path.size() > 1) {
    return std::nullopt;
  }
  return status;
}

void File::Reset() noexcept {
  if (handle_ != kNoHandle) CloseHandle(ToHandle(handle_));
  handle_ = kNoHandle;
}

File File::Adopt(NativeHandle handle, std::string path, bool writable) {
  File file;
  file.handle_ = handle;
  file.path_ = std::move(path);
  file.writable_ = writable;
  StatusOfHandle(ToHandle(handle), file.status_);
  return file;
}

File File::OpenRead(const std::string& path, ShareMode mode) {
  const DWORD share = mode == ShareMode::kShareRead ? FILE_SHARE_READ : 0;
  const HANDLE handle = OpenRegular(path, GENERIC_READ, share, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) throw EFOpenError(path);
  return Adopt(reinterpret_cast<NativeHandle>(handle), path, false);
}

void File::DropShareLock() {
  // A Windows handle keeps its share mode until it is closed, and no open without sharing succeeds while
  // another handle reads the file, whatever that handle shares: a process that replaces a file it reads
  // holds it for writing first and reads through a Duplicate of that hold.
}

File File::Duplicate() const {
  // A duplicated handle refers to the same open, whose share mode is checked once for all its handles.
  HANDLE copy = nullptr;
  if (!IsOpen() || !DuplicateHandle(GetCurrentProcess(), ToHandle(handle_), GetCurrentProcess(), &copy, 0,
                                    FALSE, DUPLICATE_SAME_ACCESS)) {
    throw EReadError(path_);
  }
  return Adopt(reinterpret_cast<NativeHandle>(copy), path_, false);
}

File File::Create(const std::string& path) {
  // OPEN_ALWAYS, then a cut: CREATE_ALWAYS would fail on a hidden file and drop the file's attributes.
  // A read-only file refuses the write access; a held one refuses the open, before anything is cut.
  const HANDLE handle = OpenRegular(path, kReadWrite, 0, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) throw EFCreateError(path);
  File file = Adopt(reinterpret_cast<NativeHandle>(handle), path, true);
  if (!SetEndOfFile(handle)) throw EFCreateError(path);
  file.status_.size = 0;
  return file;
}

File File::CreateNew(const std::string& path, std::uint32_t permissions) {
  const DWORD attributes = (permissions & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  // Deleting stays shared, as it is on Linux for anybody who may write the folder: an interrupt deletes the
  // working files by name while the run still holds them. WRITE_DAC, which a new file's owner always has,
  // lets the file take over the access control list of the file it is to replace.
  const auto create = [&](DWORD access) {
    return CreateFileW(win32::WidePath(path).c_str(), access, FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes,
                       nullptr);
  };
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!path.empty()) {
    handle = create(kReadWrite | WRITE_DAC);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) handle = create(kReadWrite);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return File();
    throw EFCreateError(path);
  }
  return Adopt(reinterpret_cast<NativeHandle>(handle), path, true);
}

File File::OpenForWrite(const std::string& path, bool* is_link) {
  if (is_link) *is_link = false;
  const HANDLE handle =
      OpenRegular(path, kReadWrite, 0, OPEN_ALWAYS, is_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  if (handle == INVALID_HANDLE_VALUE) {
    if (is_link) {
      const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES
                                            : GetFileAttributesW(win32::WidePath(path).c_str());
      *is_link = attributes != INVALID_FILE_ATTRIBUTES && IsReparsePoint(attributes);
    }
    return File();
  }
  return Adopt(reinterpret_cast<NativeHandle>(handle), path, true);
}

File File::OpenToReplace(const std::string& path) {
  const HANDLE handle = OpenRegular(path, kReadWrite, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return File();
  return Adopt(reinterpret_cast<NativeHandle>(handle), path, true);
}

std::size_t File::Read(char* buffer, std::size_t size) {
  if (!IsOpen()) throw EReadError(path_);
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!ReadFile(ToHandle(handle_), buffer, chunk, &got, nullptr)) throw EReadError(path_);
  return got;
}

std::size_t File::ReadAt(char* buffer, std::size_t size, std::int64_t offset) {
  if (!IsOpen()) throw EReadError(path_);
  const HANDLE handle = ToHandle(handle_);
  // ReadFile with an offset moves a synchronous handle's position; it is put back afterwards.
  const std::int64_t position = PositionOf(handle);
  std::size_t done = 0;
  bool failed = false;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t where = static_cast<std::uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(where & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!ReadFile(handle, buffer + done, chunk, &got, &at)) {
      failed = GetLastError() != ERROR_HANDLE_EOF;
      break;
    }
    if (got == 0) break;
    done += got;
  }
  MoveTo(handle, position);
  if (failed) throw EReadError(path_);
  return done;
}

std::string File::ReadAll() {
  std::string bytes;
  const std::int64_t size = Size();
  const std::int64_t position = PositionOf(ToHandle(handle_));
  if (size > position) bytes.reserve(static_cast<std::size_t>(size - position));
  char buffer[65536];
  while (const std::size_t got = Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

void File::Write(std::string_view bytes) {
  if (!writable_ || !IsOpen()) throw EWriteError(path_);
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    // A write that takes nothing would loop for ever; the device is full.
    if (!WriteFile(ToHandle(handle_), bytes.data(), chunk, &put, nullptr) || put == 0) {
      throw EWriteError(path_);
    }
    bytes.remove_prefix(put);
  }
}

void File::WriteAt(std::string_view bytes, std::int64_t offset) {
  if (!writable_ || !IsOpen()) throw EWriteError(path_);
  const HANDLE handle = ToHandle(handle_);
  const std::int64_t position = PositionOf(handle);
  bool failed = false;
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &put, &at) || put == 0) {
      failed = true;
      break;
    }
    bytes.remove_prefix(put);
    offset += put;
  }
  MoveTo(handle, position);
  if (failed) throw EWriteError(path_);
}

void File::Seek(std::int64_t offset) {
  if (!IsOpen() || offset < 0 || !MoveTo(ToHandle(handle_), offset)) throw EReadError(path_);
}

void File::Truncate(std::int64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  if (!writable_ || !IsOpen() ||
      !SetFileInformationByHandle(ToHandle(handle_), FileEndOfFileInfo, &end, sizeof end)) {
    throw EWriteError(path_);
  }
}

void File::Sync() {
  if (!IsOpen() || !FlushFileBuffers(ToHandle(handle_))) throw EWriteError(path_);
}

void File::StartWriteBack(std::int64_t, std::int64_t) noexcept {
  // Windows has no call that starts a write-back without waiting for it; the cache writes on its own.
}

void File::SetPermissions(std::uint32_t permissions) {
  if (!IsOpen() || !SetReadOnly(ToHandle(handle_), (permissions & 0222) == 0)) throw EWriteError(path_);
}

std::int64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!IsOpen() || !GetFileSizeEx(ToHandle(handle_), &size)) throw EReadError(path_);
  return size.QuadPart;
}

FileStatus File::Status() const {
  FileStatus status;
  if (!IsOpen() || !StatusOfHandle(ToHandle(handle_), status)) throw EReadError(path_);
  return status;
}

LastingFileId File::LastingId() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsOpen() || !GetFileInformationByHandle(ToHandle(handle_), &info)) throw EReadError(path_);
  LastingFileId lasting;
  lasting.id.volume = info.dwVolumeSerialNumber;
  lasting.id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // NTFS reuses a file index only with a new sequence number in its upper 16 bits, so the index tells
  // files apart on its own; the creation time guards against file systems that reuse it at once.
  lasting.birth_ns = win32::ToNanoseconds(info.ftCreationTime);
  return lasting;
}

void File::Close() {
  if (!IsOpen()) return;
  if (!CloseHandle(ToHandle(ReleaseHandle()))) throw EWriteError(path_);
}

}  // namespace platform
