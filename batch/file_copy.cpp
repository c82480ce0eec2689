// Backups, copies under new names, and writes over a file in place.
#include "batch/file_copy.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/temp_file.h"

namespace batch {

bool CopyToBackup(const std::string& source, const std::string& backup_path,
                  const platform::FileId& expected) {
  platform::File src = platform::File::OpenRead(source, platform::ShareMode::kNoShare);
  // Opened by name again: a link or another file put at the name since it was read is not copied.
  if (src.StatusAtOpen().id != expected) return false;

  // A file already at the backup path is held while its successor is written, so that a read-only or
  // held backup, or a folder in its place, is refused as creating it anew would be.
  platform::File old_backup;
  if (platform::StatusOf(backup_path, false)) {
    old_backup = platform::File::OpenForWrite(backup_path);
    if (!old_backup.IsOpen()) throw platform::EFCreateError(backup_path);
  }

  platform::TempFile temp = platform::TempFile::Beside(backup_path, backup_path);
  if (!temp.IsOpen()) throw platform::EFCreateError(backup_path);
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  while (const std::size_t got = src.Read(buffer.get(), kCopyBufferSize)) {
    temp.file().Write(std::string_view(buffer.get(), got));
  }
  temp.file().SetPermissions(src.StatusAtOpen().permissions | 0200);
  temp.Replace(backup_path, std::move(old_backup));
  return true;
}

CopyResult CopyToNewFile(platform::File& source, const std::string& target, unsigned mode) {
  platform::File copy = platform::File::CreateNew(target, mode);
  if (!copy.IsOpen()) return CopyResult::kTargetExists;
  // Until the copy is complete and flushed, the new file is ours to remove again.
  struct Guard {
    const std::string& path;
    bool done = false;
    ~Guard() {
      if (!done) platform::RemoveEntry(path);
    }
  } guard{target};

  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  while (const std::size_t got = source.Read(buffer.get(), kCopyBufferSize)) {
    copy.Write(std::string_view(buffer.get(), got));
  }
  copy.Sync();
  copy.Close();
  guard.done = true;
  return CopyResult::kCopied;
}

platform::KeepReplaced KeepAt(std::string at) {
  platform::KeepReplaced keep;
  keep.copy = [at](platform::File& old) {
    try {
      old.Seek(0);
      return CopyToNewFile(old, at, 0600) == CopyResult::kCopied;
    } catch (const std::runtime_error&) {
      return false;
    }
  };
  keep.at = std::move(at);
  return keep;
}

void WriteInPlace(platform::File& file, std::string_view content) {
  file.WriteAt(content, 0);
  file.Truncate(static_cast<std::int64_t>(content.size()));
  file.Sync();
}

void CopyInPlace(platform::File& file, platform::File& from, std::int64_t from_start) {
  auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  std::int64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    try {
      got = from.ReadAt(buffer.get(), kCopyBufferSize, from_start + done);
    } catch (const platform::EReadError&) {
      throw platform::EWriteError(file.Path());
    }
    if (got == 0) break;
    file.WriteAt(std::string_view(buffer.get(), got), done);
    done += static_cast<std::int64_t>(got);
  }
  file.Truncate(done);
  file.Sync();
}

}  // namespace batch
