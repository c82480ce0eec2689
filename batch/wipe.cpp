// Overwrite-and-delete: every byte of each file that holds data is overwritten and flushed to the disk, the
// six-byte text is written over its start, and the file is renamed to a meaningless name and deleted, so
// that neither its contents nor its name linger. Symbolic links and files with other names (hard links) are
// passed over and named: overwriting them would destroy data that lives on under another name or
// anywhere a link leads. The list is emptied however the run ends.
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "batch/file_copy.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/summary.h"
#include "platform/data_ranges.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace batch {

namespace {

// The text that a file holds at its start when it is deleted.
constexpr char kOverwriteText[] = "Dovu\r\n";
// How many fresh names are tried before a file is deleted under its own name.
constexpr int kNameAttempts = 16;
// The length of the meaningless name.
constexpr int kNameLength = 8;

// Writes zero bytes over every range of the open file that holds data, then the overwrite text over its
// start, flushing each to the disk; throws EWriteError or EReadError. The length stays, so the zeros stand
// in every block the file had until it is deleted; the holes of a sparse file hold no block, and filling
// them would only fill the disk.
void Overwrite(platform::File& file) {
  const auto zeros = std::make_unique<char[]>(kCopyBufferSize);
  std::memset(zeros.get(), 0, kCopyBufferSize);
  for (const platform::ByteRange& range : platform::DataRanges(file)) {
    for (std::int64_t done = 0; done < range.length;) {
      const std::int64_t left = range.length - done;
      const std::size_t chunk = left < static_cast<std::int64_t>(kCopyBufferSize)
                                    ? static_cast<std::size_t>(left)
                                    : kCopyBufferSize;
      file.WriteAt(std::string_view(zeros.get(), chunk), range.offset + done);
      done += static_cast<std::int64_t>(chunk);
    }
  }
  file.Sync();
  file.WriteAt(std::string_view(kOverwriteText, sizeof kOverwriteText - 1), 0);
  file.Sync();
  file.Close();
}

// Renames the file at path to a fresh meaningless name in its folder, never over another entry; returns the
// new path, or path itself when no name could be taken (the file system offers no such rename).
std::string RenameToMeaninglessName(const std::string& path, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  const std::string folder = platform::ExtractFilePath(path);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name;
    for (int i = 0; i < kNameLength; ++i) name += kLetters[pick(random)];
    const std::string target = folder + name;
    const platform::RenameResult result = platform::RenameNoReplace(path, target);
    if (result == platform::RenameResult::kRenamed) return target;
    if (result != platform::RenameResult::kExists) break;
  }
  return path;
}

// How WipeFile ended.
enum class WipeOutcome {
  kDeleted,    // overwritten and deleted
  kKept,       // something stays on disk
  kLink,       // a symbolic link: neither it nor what it leads to was touched
  kHardLinks,  // a file with other names: not touched
};

// Overwrites, renames and deletes the file at path. Never writes through a symbolic link: what a link
// leads to may lie anywhere. Never overwrites a file that has other names, whose data they still show.
// Throws EFCreateError when the file cannot be opened for writing.
WipeOutcome WipeFile(const std::string& path, std::mt19937& random) {
  bool is_link = false;
  platform::File file = platform::File::OpenForWrite(path, &is_link);
  if (is_link) return WipeOutcome::kLink;
  if (!file.IsOpen()) throw platform::EFCreateError(path);
  if (file.Status().links > 1) return WipeOutcome::kHardLinks;
  Overwrite(file);

  const std::string renamed = RenameToMeaninglessName(path, random);
  if (!platform::DeleteFile(renamed)) {
    // Give the file back its own name, so that the user finds what the summary names.
    if (renamed != path) platform::RenameNoReplace(renamed, path);
    return WipeOutcome::kKept;
  }
  return WipeOutcome::kDeleted;
}

}  // namespace

RunReport WipeFiles(FileList& list, const WipeOptions& options, const Progress& progress) {
  // Empties the list however the walk ends, files passed over included.
  struct ClearOnExit {
    FileList& list;
    ~ClearOnExit() { list.clear(); }
  } clear_on_exit{list};

  std::mt19937 random(std::random_device{}());
  std::string kept;
  std::string links;
  std::string hard_links;
  std::size_t wiped = 0;
  const std::size_t total = list.size();
  for (std::size_t done = 0; done < total; ++done) {
    const std::string& path = list[total - 1 - done];
    ReportProgress(progress, done, total, path);
    const std::optional<platform::FileStatus> status = platform::StatusOf(path, false);
    if (status && status->kind == platform::FileKind::kSymlink) {
      NoteFile(links, path);
      continue;
    }
    if (status && status->kind == platform::FileKind::kRegular && status->links > 1) {
      NoteFile(hard_links, path);
      continue;
    }
    // A read-only file is made writable first, so it is wiped like any other.
    if (!options.dry_run) platform::SetNormalAttributes(path);
    try {
      const platform::File probe = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    } catch (const platform::EFOpenError&) {
      NoteFile(kept, path);
      continue;
    }
    if (options.dry_run) {
      ++wiped;
      continue;
    }
    switch (WipeFile(path, random)) {
      case WipeOutcome::kDeleted:
        ++wiped;
        break;
      case WipeOutcome::kKept:
        NoteFile(kept, path);
        break;
      case WipeOutcome::kLink:
        NoteFile(links, path);
        break;
      case WipeOutcome::kHardLinks:
        NoteFile(hard_links, path);
        break;
    }
  }

  RunReport report;
  report.summary = msg::kDeleteDone;
  AppendBlock(report.summary, kept, msg::kNotWiped);
  AppendBlock(report.summary, links, msg::kLinkNotWiped);
  AppendBlock(report.summary, hard_links, msg::kHardLinkNotWiped);
  report.all_done = kept.empty() && links.empty() && hard_links.empty();
  report.figures.written = wiped;
  report.figures.changed = wiped;
  report.figures.done = static_cast<std::int64_t>(wiped);
  report.figures.passed_over = NotedFiles(links) + NotedFiles(hard_links);
  report.figures.failed = NotedFiles(kept);
  return report;
}

}  // namespace batch
