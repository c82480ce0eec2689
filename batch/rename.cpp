// Numbered renaming and extension change: each file is copied to its new name in its own folder, never over
// an existing file, and the source is deleted; the list then shows the new names in numbering order.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/file_copy.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/summary.h"
#include "batch/undo_recorder.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/paths.h"

namespace batch {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Orders two paths as people count: runs of digits compare by their value (IMG_2 before IMG_10, and 007
// beside 7, the shorter form first), everything else byte for byte.
bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t a_end = i;
      std::size_t b_end = j;
      while (a_end < a.size() && IsDigit(a[a_end])) ++a_end;
      while (b_end < b.size() && IsDigit(b[b_end])) ++b_end;
      std::size_t a_lead = i;
      std::size_t b_lead = j;
      while (a_lead + 1 < a_end && a[a_lead] == '0') ++a_lead;
      while (b_lead + 1 < b_end && b[b_lead] == '0') ++b_lead;
      const std::string_view a_value = a.substr(a_lead, a_end - a_lead);
      const std::string_view b_value = b.substr(b_lead, b_end - b_lead);
      if (a_value.size() != b_value.size()) return a_value.size() < b_value.size();
      if (a_value != b_value) return a_value < b_value;
      if (a_end - i != b_end - j) return a_end - i < b_end - j;
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

// Returns the positions of the list in the order in which they get their numbers.
std::vector<std::size_t> NumberingOrder(const FileList& list, RenameOrder order) {
  std::vector<std::size_t> positions(list.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  switch (order) {
    case RenameOrder::kList:
      break;
    case RenameOrder::kNatural:
      std::stable_sort(positions.begin(), positions.end(),
                       [&](std::size_t a, std::size_t b) { return NaturalLess(list[a], list[b]); });
      break;
    case RenameOrder::kName:
      std::stable_sort(positions.begin(), positions.end(),
                       [&](std::size_t a, std::size_t b) { return list[a] < list[b]; });
      break;
    case RenameOrder::kModified: {
      // A file that cannot be read sorts last; its turn reports it as missing.
      std::vector<std::int64_t> times(list.size(), INT64_MAX);
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (const auto status = platform::StatusOf(list[i], true)) times[i] = status->modified_ns;
      }
      std::stable_sort(positions.begin(), positions.end(),
                       [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
      break;
    }
  }
  return positions;
}

// Returns the number as the run writes it: padded with zeros to width, and cut to its last width digits
// where the options keep the window's rule.
std::string FormatNumber(std::uint64_t number, std::size_t width, bool cut) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  if (cut && digits.size() > width) digits.erase(0, digits.size() - width);
  return digits;
}

// Returns the width of the numbers of a run over count entries.
std::size_t NumberWidth(const RenameOptions& options, std::size_t count) {
  if (options.digits != 0) return options.digits;
  const std::uint64_t last = options.start + (count == 0 ? 0 : count - 1);
  return std::max<std::size_t>(3, std::to_string(last).size());
}

// Returns the new path of an entry numbered number: same folder, new base name and/or new extension.
std::string NewPath(const std::string& path, std::uint64_t number, std::size_t width,
                    const RenameOptions& options) {
  const std::string name = platform::ExtractFileName(path);
  const std::string ext = platform::ExtractFileExt(path);
  const std::string base = options.rename_file
                               ? options.prefix + FormatNumber(number, width, options.cut_to_digits)
                               : name.substr(0, name.size() - ext.size());
  const std::string new_ext = options.change_extension ? "." + options.extension : ext;
  return platform::ExtractFilePath(path) + base + new_ext;
}

// Returns true when something (a file, a folder, a link) is at path.
bool EntryExists(const std::string& path) { return platform::StatusOf(path, false).has_value(); }

// Follows which names a run has taken and freed so far, so that a name can be judged free or taken at an
// entry's turn without touching the disk.
class NameBook {
 public:
  // Returns true when target is taken at this point of the run; otherwise books it for the run.
  bool Take(const std::string& target) {
    const bool on_disk = EntryExists(target) && freed_.count(target) == 0;
    return !taken_.insert(target).second || on_disk;
  }
  // Notes that the run deletes path once its copy is made.
  void Free(const std::string& path) { freed_.insert(path); }

 private:
  std::set<std::string> taken_;
  std::set<std::string> freed_;
};

// Gives target the last-write and last-access times of times; returns false when the system refuses.
bool KeepTimes(const std::string& target, const platform::FileTimes& times) {
  const platform::File file = platform::File::OpenForWrite(target);
  return file.IsOpen() && platform::SetFileTimes(file, times.modified_ns, times.accessed_ns);
}

}  // namespace

RenamePlan PlanRename(const FileList& list, const RenameOptions& options) {
  RenamePlan plan;
  const std::vector<std::size_t> order = NumberingOrder(list, options.order);
  const std::size_t width = NumberWidth(options, list.size());
  NameBook book;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const std::size_t index = order[rank];
    const std::string& path = list[index];
    if (!platform::FileExists(path)) continue;
    const std::string target = NewPath(path, options.start + rank, width, options);
    if (book.Take(target)) {
      plan.clashes.emplace_back(path, target);
      continue;
    }
    // A read-only source is copied but stays, so its name is not freed.
    if (!platform::IsReadOnly(path)) book.Free(path);
    plan.names.emplace_back(path, target);
  }
  return plan;
}

RenameReport RenameFiles(FileList& list, const RenameOptions& options, const Progress& progress) {
  RenameReport report;
  const std::size_t total = list.size();
  const std::vector<std::size_t> order = NumberingOrder(list, options.order);
  const std::size_t width = NumberWidth(options, total);
  // Slot k receives the path that the entry numbered k shows after the run; an empty slot drops the entry.
  std::vector<std::string> slots(total);
  std::string not_found;
  std::string target_exists;
  std::string read_only;
  std::string times_not_kept;
  // Read-only sources copied under their new name that stay beside their copy.
  std::size_t sources_kept = 0;
  // A dry run creates and deletes nothing, so it keeps track of the names that the run would take and free.
  NameBook book;

  for (std::size_t rank = 0; rank < total; ++rank) {
    const std::string& path = list[order[rank]];
    ReportProgress(progress, rank, total, path);
    if (!platform::FileExists(path)) {
      NoteFile(not_found, path);
      continue;
    }
    // A read-only source is copied all the same; only its deletion fails.
    const bool source_read_only = platform::IsReadOnly(path);
    if (source_read_only) NoteFile(read_only, path);
    const std::string target = NewPath(path, options.start + rank, width, options);
    try {
      // Taken before the source is read, which may move its last-access time.
      const std::optional<platform::FileTimes> times =
          options.keep_times ? platform::GetFileTimes(path) : std::nullopt;
      platform::File source = platform::File::OpenRead(path, platform::ShareMode::kNoShare);
      bool exists = false;
      if (options.dry_run) {
        exists = book.Take(target);
      } else {
        // The copy is a plain new file: the source's permission bits, but never read-only.
        const std::uint32_t permissions = (source.StatusAtOpen().permissions & 0777) | 0200;
        exists = CopyToNewFile(source, target, permissions) == CopyResult::kTargetExists;
      }
      if (exists) {
        NoteFile(target_exists, path);
        slots[rank] = path;
        continue;
      }
      // The copy is complete and flushed; the source is closed before it goes.
      source = platform::File();
      // Hashed before its times change: the reading may move its last-access time.
      if (options.undo != nullptr && !options.dry_run) options.undo->Renamed(path, target);
      if (options.keep_times && !options.dry_run && (!times || !KeepTimes(target, *times))) {
        NoteFile(times_not_kept, target);
      }
      if (options.dry_run) {
        if (!source_read_only) book.Free(path);
      } else {
        platform::DeleteFile(path);
      }
      slots[rank] = target;
      report.renamed.emplace_back(path, target);
      if (source_read_only) ++sources_kept;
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
  AppendBlock(report.summary, times_not_kept, msg::kTimesNotSet);
  report.all_done = not_found.empty() && target_exists.empty() && read_only.empty() && times_not_kept.empty();
  report.figures.written = report.renamed.size();
  report.figures.changed = report.renamed.size() - sources_kept;
  report.figures.done = static_cast<std::int64_t>(report.figures.changed);
  report.figures.passed_over = NotedFiles(target_exists);
  report.figures.failed = NotedFiles(not_found) + sources_kept;
  return report;
}

}  // namespace batch
