// Working files on Linux: access copied with fchown, the extended attributes (ACLs among them) and
// fchmod; a rename over the target while the old file is still held, so that freeing it happens on a helper
// thread, not inside the rename; and the exchange of two names that lets a replacement check what it
// replaces.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/later_close.h"
#include "platform/temp_file.h"
#include "platform/write_back.h"

namespace platform {

namespace {

// Returns the names of the extended attributes of fd, each ending with a zero byte, or nullopt when they
// cannot be read. A file system without extended attributes has none.
std::optional<std::string> AttributeNames(int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::string>(std::string()) : std::nullopt;
    // Most files have none: no second call.
    if (size == 0) return std::string();
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

// Copies every extended attribute of from to to (system.posix_acl_access carries the access control
// list); returns false when any of them cannot be read or set.
bool CopyAttributes(int from, int to) {
  const std::optional<std::string> names = AttributeNames(from);
  if (!names) return false;
  bool copied = true;
  for (std::size_t at = 0; at < names->size();) {
    const char* name = names->c_str() + at;
    at += std::char_traits<char>::length(name) + 1;
    const ssize_t size = fgetxattr(from, name, nullptr, 0);
    if (size < 0) {
      copied = false;
      continue;
    }
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(from, name, value.data(), value.size());
    if (got < 0 || fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) copied = false;
  }
  return copied;
}

// Returns true when the entry at path is the file id.
bool EntryIs(const std::string& path, const FileId& id) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 &&
         FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} == id;
}

// Returns true when the contents of a file whose status is now are as expected says they were read.
bool ContentsUnchanged(const FileStatus& now, const FileStatus& expected) {
  return now.size == expected.size && now.modified_ns == expected.modified_ns;
}

// Keeps the file at target (old, still as expected) at keep.at before a rename takes target's name: by a
// second name where the volume allows, else as a copy.
void KeepBeforeRename(const std::string& target, File& old, const FileStatus& expected, KeepReplaced& keep) {
  keep.kept = link(target.c_str(), keep.at.c_str()) == 0;
  if (keep.kept && !EntryIs(keep.at, expected.id)) {
    unlink(keep.at.c_str());
    keep.kept = false;
  }
  if (!keep.kept) keep.KeepByCopy(old);
}

}  // namespace

bool TempFile::TakeAccessOf(const File& old) {
  const int fd = static_cast<int>(file_.Handle());
  const int old_fd = static_cast<int>(old.Handle());
  struct stat st {};
  if (fstat(old_fd, &st) != 0) return false;
  // Closed to everybody while owner and attributes change, so that no step gives access that old did not.
  // A working file that old's owner and group own already (the file of one's own, as usual) has nobody
  // to keep out: it was made for its owner alone, and the access that old gives comes last.
  const FileStatus& made = file_.StatusAtOpen();
  if (st.st_uid != made.owner || st.st_gid != made.group) {
    if (fchmod(fd, 0) != 0) return false;
    if (fchown(fd, st.st_uid, st.st_gid) != 0) return false;
  }
  // After the owner: a change of owner drops security.capability. The access control list set here also
  // sets the group bits to its mask, as old's mode has them.
  if (!CopyAttributes(old_fd, fd)) return false;
  // Last, as a change of owner clears the set-user-ID bits.
  return fchmod(fd, st.st_mode & 07777) == 0;
}

void TempFile::Replace(const std::string& target, File old) {
  const std::string shown_path = file_.Path();
  if (!exists_) throw EFCreateError(shown_path);
  // A note that keeps the file open for the flush would keep it locked too; the file must be free to open
  // for everybody else. Otherwise the close lets go of the lock.
  if (file_.IsOpen() && NoteWritten(target, file_)) file_.DropShareLock();
  file_.Close();
  if (rename(path_.c_str(), target.c_str()) != 0) throw EFCreateError(shown_path);
  Forget();
  if (old.IsOpen()) CloseLater(std::move(old));
}

bool CanKeepReplacedByName() { return true; }

ReplaceResult TempFile::ReplaceSame(const std::string& target, File old, const FileStatus& expected,
                                    KeepReplaced* keep) {
  const std::string shown_path = file_.Path();
  if (!exists_ || !old.IsOpen()) throw EFCreateError(shown_path);
  const FileStatus before = old.Status();
  if (before.id != expected.id || !ContentsUnchanged(before, expected) ||
      before.changed_ns != expected.changed_ns) {
    return ReplaceResult::kTargetChanged;
  }
  if (file_.IsOpen() && NoteWritten(target, file_)) file_.DropShareLock();
  file_.Close();
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // What the exchange took out of target now stands at path_. The rename itself changes the change
    // time, so the contents are judged by size and modification time from here on.
    if (!EntryIs(path_, expected.id) || !ContentsUnchanged(old.Status(), expected)) {
      if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        throw EFCreateError(shown_path);
      }
      return ReplaceResult::kTargetChanged;
    }
    // The replaced file's last name goes (its blocks go with old), unless it is to be kept: then it moves.
    bool moved = false;
    if (keep != nullptr) {
      moved = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, keep->at.c_str(), RENAME_NOREPLACE) == 0;
      keep->kept = moved;
      // Another volume under the same device number (a bind mount) takes no rename: a copy, then.
      if (!moved) keep->KeepByCopy(old);
    }
    if (!moved) unlink(path_.c_str());
  } else {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw EFCreateError(shown_path);
    // A file system without the exchange: the check comes just before the rename.
    if (!EntryIs(target, expected.id)) return ReplaceResult::kTargetChanged;
    if (keep != nullptr) KeepBeforeRename(target, old, expected, *keep);
    if (rename(path_.c_str(), target.c_str()) != 0) {
      if (keep != nullptr && keep->kept) unlink(keep->at.c_str());
      throw EFCreateError(shown_path);
    }
  }
  Forget();
  CloseLater(std::move(old));
  return ReplaceResult::kReplaced;
}

}  // namespace platform
