// Numbered renaming and extension change: each file is copied to its new name in its own folder, never over
// an existing file, and the source is deleted; the list then shows the new names in the former order.
#include <set>
#include <string>
#include <vector>

#include "batch/disk_write.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/summary.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/paths.h"

namespace batch {

namespace {

// Returns "00" and the decimal form of position, cut to its last three characters (1234 gives 234).
std::string ThreeDigitNumber(std::size_t position) {
  const std::string digits = "00" + std::to_string(position);
  return digits.substr(digits.size() - 3);
}

// Returns the new path of the entry at position: same folder, new base name and/or new extension.
std::string NewPath(const std::string& path, std::size_t position, const RenameOptions& options) {
  const std::string name = platform::ExtractFileName(path);
  const std::string ext = platform::ExtractFileExt(path);
  const std::string base = options.rename_file ? options.prefix + ThreeDigitNumber(position)
                                               : name.substr(0, name.size() - ext.size());
  const std::string new_ext = options.change_extension ? "." + options.extension : ext;
  return platform::ExtractFilePath(path) + base + new_ext;
}

// Returns true when something (a file, a folder, a link) is at path.
bool EntryExists(const std::string& path) { return platform::StatusOf(path, false).has_value(); }

}  // namespace

RenameReport RenameFiles(FileList& list, const RenameOptions& options, const Progress& progress) {
  RenameReport report;
  const std::size_t total = list.size();
  // Slot i receives the path that entry i shows after the run; an empty slot drops the entry.
  std::vector<std::string> slots(total);
  std::string not_found;
  std::string target_exists;
  std::string read_only;
  // A dry run creates and deletes nothing, so it keeps track of the names that the run would take and free.
  std::set<std::string> taken;
  std::set<std::string> freed;

  for (std::size_t index = 0; index < total; ++index) {
    const std::string& path = list[index];
    ReportProgress(progress, index, total, path);
    if (!platform::FileExists(path)) {
      NoteFile(not_found, path);
      continue;
    }
    // A read-only source is copied all the same; only its deletion fails.
    const bool source_read_only = platform::IsReadOnly(path);
    if (source_read_only) NoteFile(read_only, path);
    const std::string target = NewPath(path, index, options);
    try {
      platform::File source = platform::File::OpenRead(path, platform::ShareMode::kNoShare);
      bool exists = false;
      if (options.dry_run) {
        exists = (EntryExists(target) && freed.count(target) == 0) || !taken.insert(target).second;
      } else {
        // The copy is a plain new file: the source's permission bits, but never read-only.
        const std::uint32_t permissions = (source.StatusAtOpen().permissions & 0777) | 0200;
        exists = CopyToNewFile(source, target, permissions) == CopyResult::kTargetExists;
      }
      if (exists) {
        NoteFile(target_exists, path);
        slots[index] = path;
        continue;
      }
      // The copy is complete and flushed; the source is closed before it goes.
      source = platform::File();
      if (options.dry_run) {
        if (!source_read_only) freed.insert(path);
      } else {
        platform::DeleteFile(path);
      }
      slots[index] = target;
      report.renamed.emplace_back(path, target);
    } catch (const platform::EFOpenError&) {
      NoteFile(not_found, path);
    }
  }

  list.clear();
  for (std::string& slot : slots) {
    if (!slot.empty()) list.push_back(std::move(slot));
  }
  report.summary = msg::kChangeDone;
  AppendBlock(report.summary, not_found, msg::kNotFound);
  AppendBlock(report.summary, target_exists, msg::kTargetExists);
  AppendBlock(report.summary, read_only, msg::kReadOnlyLine1, msg::kReadOnlyLine2);
  report.all_done = not_found.empty() && target_exists.empty() && read_only.empty();
  return report;
}

}  // namespace batch
