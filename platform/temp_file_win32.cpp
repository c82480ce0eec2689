// Working files on Windows: the target's attributes, security and creation time carried over by
// ReplaceFileW, which (like every rename on Windows) cannot replace a file that is still open, so the old
// file is let go of first.
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "platform/temp_file.h"
#include "platform/wide_win32.h"
#include "platform/write_back.h"

namespace platform {

bool TempFile::TakeAccessOf(const File& old) {
  // ReplaceFileW gives the working file the security and attributes of the file it replaces; only the
  // read-only state matters before then, and a read-only file is never opened to be replaced.
  file_.SetPermissions(old.StatusAtOpen().permissions);
  return true;
}

void TempFile::Replace(const std::string& target, File old) {
  const std::string shown_path = file_.Path();
  if (!exists_) throw EFCreateError(shown_path);
  if (file_.IsOpen()) NoteWritten(target, file_);
  file_.Close();
  // Windows refuses to rename over a file that is open, also by this process.
  old = File();
  const std::wstring from = win32::WidePath(path_);
  const std::wstring to = win32::WidePath(target);
  bool renamed =
      ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  // ReplaceFileW needs a file to replace; a new name (or a file system without it) takes a plain move.
  if (!renamed) {
    renamed = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!renamed) throw EFCreateError(shown_path);
  Forget();
}

ReplaceResult TempFile::ReplaceSame(const std::string& target, File old, const FileStatus& expected) {
  if (!exists_ || !old.IsOpen()) throw EFCreateError(file_.Path());
  const FileStatus now = old.Status();
  if (now.id != expected.id || now.size != expected.size || now.modified_ns != expected.modified_ns ||
      now.changed_ns != expected.changed_ns) {
    return ReplaceResult::kTargetChanged;
  }
  // Windows exchanges no names: the name is checked just before the rename, while old is still held.
  const std::optional<FileStatus> entry = StatusOf(target, false);
  if (!entry || entry->id != expected.id) return ReplaceResult::kTargetChanged;
  Replace(target, std::move(old));
  return ReplaceResult::kReplaced;
}

}  // namespace platform
