// Working files on Windows: the target's attributes, security and creation time carried over by
// ReplaceFileW, which (like every rename on Windows) cannot replace a file that is still open, so the old
// file is let go of first.
#include <aclapi.h>

#include <memory>
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/temp_file.h"
#include "platform/wide_win32.h"
#include "platform/write_back.h"

namespace platform {

namespace {

// Frees what the security calls allocate.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreer>;

// The attributes that describe a file besides its contents and that a new file can be given.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

bool TempFile::TakeAccessOf(const File& old) {
  // What controls access is the owner and the access control list; the owner of a new file is the user who
  // made it, and only a privilege gives a file away. A file of another owner is therefore refused here (and
  // written in place), so that its rename never hands it to this user. ReplaceFileW would carry the list over
  // too, but not the plain move that stands in where it fails.
  const HANDLE from = win32::ToHandle(old.Handle());
  const HANDLE to = win32::ToHandle(file_.Handle());
  if (!old.IsOpen() || !file_.IsOpen()) return false;
  PSID old_owner = nullptr;
  PACL old_dacl = nullptr;
  PSECURITY_DESCRIPTOR raw_old = nullptr;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &old_owner,
                      nullptr, &old_dacl, nullptr, &raw_old) != ERROR_SUCCESS) {
    return false;
  }
  const SecurityDescriptor old_security(raw_old);
  PSID new_owner = nullptr;
  PSECURITY_DESCRIPTOR raw_new = nullptr;
  if (GetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &new_owner, nullptr, nullptr, nullptr,
                      &raw_new) != ERROR_SUCCESS) {
    return false;
  }
  const SecurityDescriptor new_security(raw_new);
  if (old_owner == nullptr || new_owner == nullptr || !EqualSid(old_owner, new_owner)) return false;
  // A list that old does not take from its folder stays its own; an inherited one is inherited anew, from
  // the same folder.
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(raw_old, &control, &revision)) return false;
  const SECURITY_INFORMATION dacl_kind =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  if (SetSecurityInfo(to, SE_FILE_OBJECT, dacl_kind, nullptr, nullptr, old_dacl, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // Hidden, system and the rest; a read-only file is never opened to be replaced, so the file stays
  // writable until it takes the name.
  FILE_BASIC_INFO old_basic;
  FILE_BASIC_INFO new_basic;
  if (!GetFileInformationByHandleEx(from, FileBasicInfo, &old_basic, sizeof old_basic) ||
      !GetFileInformationByHandleEx(to, FileBasicInfo, &new_basic, sizeof new_basic)) {
    return false;
  }
  const DWORD attributes =
      (new_basic.FileAttributes & ~kCarriedAttributes) | (old_basic.FileAttributes & kCarriedAttributes);
  if (attributes == new_basic.FileAttributes) return true;
  // Zero times leave the times as they are.
  FILE_BASIC_INFO change{};
  change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(to, FileBasicInfo, &change, sizeof change) != 0;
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

// Here a replaced file is kept as a copy; ReplaceFileW's backup name could keep it by name instead.
bool CanKeepReplacedByName() { return false; }

ReplaceResult TempFile::ReplaceSame(const std::string& target, File old, const FileStatus& expected,
                                    KeepReplaced* keep) {
  if (!exists_ || !old.IsOpen()) throw EFCreateError(file_.Path());
  const FileStatus now = old.Status();
  if (now.id != expected.id || now.size != expected.size || now.modified_ns != expected.modified_ns ||
      now.changed_ns != expected.changed_ns) {
    return ReplaceResult::kTargetChanged;
  }
  // Windows exchanges no names: the name is checked just before the rename, while old is still held.
  const std::optional<FileStatus> entry = StatusOf(target, false);
  if (!entry || entry->id != expected.id) return ReplaceResult::kTargetChanged;
  if (keep != nullptr) keep->KeepByCopy(old);
  try {
    Replace(target, std::move(old));
  } catch (const EFCreateError&) {
    if (keep != nullptr && keep->kept) RemoveEntry(keep->at);
    throw;
  }
  return ReplaceResult::kReplaced;
}

}  // namespace platform
