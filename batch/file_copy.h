// Copies of file contents: backups beside a file, copies under a new name, and a file's contents written
// over in place from a text or from another open file.
//
// Every function reports failures with the platform's exceptions, naming the path that the caller gave:
// EFOpenError for a source that cannot be opened, EFCreateError for a target that cannot be created,
// EWriteError and EReadError for failures in the middle of writing or reading. A copy that a failure leaves
// half-written is deleted; a write in place is the caller's to protect (see write_journal.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/temp_file.h"

namespace batch {

// The size of the buffer through which files are copied and overwritten.
inline constexpr std::size_t kCopyBufferSize = 61440;

// Copies the file at source byte for byte to backup_path, replacing a file that is there only once the
// copy is complete. The copy gets source's permission bits plus the owner's write bit. Returns false, and
// copies nothing, when source no longer leads to the file expected (the one the caller read). Throws
// EFOpenError when source cannot be opened without sharing, EFCreateError when backup_path holds a
// read-only or held file or a folder, or its folder cannot be written.
bool CopyToBackup(const std::string& source, const std::string& backup_path,
                  const platform::FileId& expected);

// How CopyToNewFile ended.
enum class CopyResult {
  kCopied,        // target now holds a complete copy
  kTargetExists,  // something is already at target; nothing was written
};

// Copies the open file source byte for byte to a file created at target, never over an existing entry.
// The copy gets mode (before the umask) and is flushed to the disk. Throws EFCreateError when target
// cannot be created for another reason; a copy that fails part-way is deleted before the failure passes on.
CopyResult CopyToNewFile(platform::File& source, const std::string& target, unsigned mode);

// Returns a request to keep a replaced file at `at` (safe_replace.h) whose copy, where one is needed, is
// CopyToNewFile of the whole file, private to its owner.
platform::KeepReplaced KeepAt(std::string at);

// Makes the open file hold exactly content, writing over it from its start, cutting it and flushing it;
// throws EWriteError naming the file.
void WriteInPlace(platform::File& file, std::string_view content);

// Makes the open file hold exactly the bytes of from, from from_start to its end, as WriteInPlace does;
// throws EWriteError naming the file (also when from cannot be read).
void CopyInPlace(platform::File& file, platform::File& from, std::int64_t from_start = 0);

}  // namespace batch
