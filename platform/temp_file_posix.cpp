// Working files on Linux: access copied with fchown and fchmod, and a rename over the target while the old
// file is still held, so that freeing it happens on a helper thread, not inside the rename.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/later_close.h"
#include "platform/temp_file.h"
#include "platform/write_back.h"

namespace platform {

bool TempFile::TakeAccessOf(const File& old) {
  const int fd = static_cast<int>(file_.Handle());
  const struct stat st = [&] {
    struct stat status {};
    fstat(static_cast<int>(old.Handle()), &status);
    return status;
  }();
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    // A user who may not give files away may still keep the group when they belong to it.
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  }
  // In this order, as a change of owner clears the set-user-ID bits.
  file_.SetPermissions(st.st_mode & 07777);
  return true;
}

void TempFile::Replace(const std::string& target, File old) {
  const std::string shown_path = file_.Path();
  if (!exists_) throw EFCreateError(shown_path);
  if (file_.IsOpen()) {
    // The note keeps the file open for the flush; the file must be free to open for everybody else.
    file_.DropShareLock();
    NoteWritten(target, file_);
  }
  file_.Close();
  if (rename(path_.c_str(), target.c_str()) != 0) throw EFCreateError(shown_path);
  exists_ = false;
  if (old.IsOpen()) CloseLater(std::move(old));
}

}  // namespace platform
