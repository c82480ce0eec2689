// Overwrite-and-delete: every byte of each file is overwritten and flushed to the disk, the six-byte text
// is written over its start, and the file is renamed to a meaningless name and deleted, so that neither its
// contents nor its name linger. The list is emptied however the run ends.
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "batch/disk_write.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/summary.h"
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

// Writes zero bytes over the whole length of the open file, then the overwrite text over its start,
// flushing each to the disk; throws EWriteError or EReadError. The length stays, so the zeros stand in
// every block the file had until it is deleted.
void Overwrite(platform::File& file) {
  std::int64_t left = file.Size();
  const auto zeros = std::make_unique<char[]>(kCopyBufferSize);
  std::memset(zeros.get(), 0, kCopyBufferSize);
  while (left > 0) {
    const std::size_t chunk =
        left < static_cast<std::int64_t>(kCopyBufferSize) ? static_cast<std::size_t>(left) : kCopyBufferSize;
    file.Write(std::string_view(zeros.get(), chunk));
    left -= static_cast<std::int64_t>(chunk);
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

// Overwrites, renames and deletes the file at path (for a symbolic link: the file it leads to, then the
// link itself); returns false when something stays on disk. Throws EFCreateError when the file cannot be
// opened for writing.
bool WipeFile(const std::string& path, std::mt19937& random) {
  const std::string real = platform::ResolveLinks(path);
  if (real.empty()) return false;
  platform::File file = platform::File::OpenForWrite(real);
  if (!file.IsOpen()) throw platform::EFCreateError(path);
  Overwrite(file);

  const std::string renamed = RenameToMeaninglessName(real, random);
  if (!platform::DeleteFile(renamed)) {
    // Give the file back its own name, so that the user finds what the summary names.
    if (renamed != real) platform::RenameNoReplace(renamed, real);
    return false;
  }
  return real == path || platform::DeleteFile(path);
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
  const std::size_t total = list.size();
  for (std::size_t done = 0; done < total; ++done) {
    const std::string& path = list[total - 1 - done];
    ReportProgress(progress, done, total, path);
    // A read-only file is made writable first, so it is wiped like any other.
    if (!options.dry_run) platform::SetNormalAttributes(path);
    try {
      const platform::File probe = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    } catch (const platform::EFOpenError&) {
      NoteFile(kept, path);
      continue;
    }
    if (!options.dry_run && !WipeFile(path, random)) NoteFile(kept, path);
  }

  RunReport report;
  report.summary = msg::kDeleteDone;
  AppendBlock(report.summary, kept, msg::kNotWiped);
  report.all_done = kept.empty();
  return report;
}

}  // namespace batch
