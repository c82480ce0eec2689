// Time-stamp setting: the chosen creation, last-write and last-access times are set on every file of the
// list; a file whose times could not be set is named instead of being reported as done.
#include <optional>
#include <string>

#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/summary.h"
#include "batch/undo_recorder.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_time.h"

namespace batch {

RunReport SetTimeStamps(FileList& list, const TimeOptions& options, const Progress& progress) {
  // Each moment is converted once, with the time-zone offset in force on that moment; a moment that does
  // not exist in local time (or a creation time, which the system cannot set) is a time refused.
  bool refused = options.created.has_value() && !platform::kCanSetCreationTime;
  std::optional<std::int64_t> created;
  std::optional<std::int64_t> modified;
  std::optional<std::int64_t> accessed;
  if (options.created && platform::kCanSetCreationTime) {
    created = platform::LocalToUtcNanoseconds(*options.created);
    if (!created) refused = true;
  }
  if (options.modified) {
    modified = platform::LocalToUtcNanoseconds(*options.modified);
    if (!modified) refused = true;
  }
  if (options.accessed) {
    accessed = platform::LocalToUtcNanoseconds(*options.accessed);
    if (!accessed) refused = true;
  }

  RunReport report;
  std::string failures;
  std::string not_set;
  const std::size_t total = list.size();
  for (std::size_t done = 0; done < total; ++done) {
    const std::size_t index = total - 1 - done;
    const std::string path = list[index];
    ReportProgress(progress, done, total, path);
    // A read-only file is never opened, so none of its times changes.
    if (!platform::FileExists(path) || platform::IsReadOnly(path)) {
      NoteFile(failures, path);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
      continue;
    }
    platform::File file = platform::File::OpenForWrite(path);
    if (options.undo != nullptr && file.IsOpen() && !options.dry_run) options.undo->KeepTimes(path, file);
    bool all_set = file.IsOpen() && !refused;
    if (file.IsOpen() && !options.dry_run) {
      // Separate calls, creation, last write, last access, each leaving the other times as they are.
      if (created && !platform::SetFileTimes(file, std::nullopt, std::nullopt, created)) all_set = false;
      if (modified && !platform::SetFileTimes(file, modified, std::nullopt)) all_set = false;
      if (accessed && !platform::SetFileTimes(file, std::nullopt, accessed)) all_set = false;
    }
    if (!all_set) {
      NoteFile(not_set, path);
    } else {
      ++report.figures.written;
    }
  }
  report.figures.changed = report.figures.written;
  report.figures.done = static_cast<std::int64_t>(report.figures.written) *
                        ((created ? 1 : 0) + (modified ? 1 : 0) + (accessed ? 1 : 0));
  report.figures.failed = NotedFiles(failures) + NotedFiles(not_set);
  report.summary = msg::kTimeDone;
  AppendBlock(report.summary, failures, msg::kRemovedFromListLine1, msg::kRemovedFromListLine2);
  AppendBlock(report.summary, not_set, msg::kTimesNotSet);
  report.all_done = failures.empty() && not_set.empty();
  return report;
}

}  // namespace batch
