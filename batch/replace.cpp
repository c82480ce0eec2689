// Text replacement: each file is loaded, optionally backed up, rewritten as CR LF lines with every
// occurrence (or regular-expression match) replaced, and saved through a safe write.
#include <string>

#include "batch/disk_write.h"
#include "batch/line_text.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/summary.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "regex/regex.h"

namespace batch {

namespace {

// How the work on one file ended, when no failure ended it.
enum class FileOutcome {
  kReplaced,     // the file was saved (or would be, in a dry run)
  kHasZeroByte,  // the file holds a zero byte and was left as it was
};

// Does the work of text replacement on the file at path; sets count to the number of replacements.
FileOutcome ReplaceInFile(const std::string& path, const ReplaceOptions& options, regex::TAWKStr& awk,
                          int& count) {
  const std::string original = platform::File::OpenRead(path, platform::ShareMode::kShareRead).ReadAll();
  // Lines end at the first zero byte for the engine and for the line rules; such a file (UTF-16 text, a
  // binary) would lose what follows it, so it is not touched at all.
  if (original.find('\0') != std::string::npos) return FileOutcome::kHasZeroByte;

  if (options.backup && !options.dry_run) CopyToBackup(path, path + "." + options.backup_ext);

  std::string text = JoinCrLf(original);
  if (options.use_regexp) {
    awk.SetRegExp(options.search);
    count = awk.ReplaceAll(options.replacement, text);
  } else {
    text = ReplacePlain(text, options.search, options.replacement, count);
  }
  // The new text is split into lines again, so line breaks that the replacement brought in become CR LF.
  text = JoinCrLf(text);

  if (options.dry_run) {
    if (platform::IsReadOnly(path)) throw platform::EFCreateError(path);
  } else {
    ReplaceContents(path, text, original);
  }
  return FileOutcome::kReplaced;
}

}  // namespace

ReplaceReport ReplaceText(FileList& list, const ReplaceOptions& options, regex::TAWKStr& awk,
                          const Progress& progress) {
  ReplaceReport report;
  std::string failures;
  std::string with_zero_byte;
  const std::size_t total = list.size();
  // From the last entry to the first, so that deleting the current entry moves none still to come.
  for (std::size_t done = 0; done < total; ++done) {
    const std::size_t index = total - 1 - done;
    const std::string path = list[index];
    ReportProgress(progress, done, total, path);
    try {
      int count = 0;
      if (ReplaceInFile(path, options, awk, count) == FileOutcome::kReplaced) {
        report.counts.emplace_back(path, count);
      } else {
        NoteFile(with_zero_byte, path);
      }
    } catch (const platform::EFOpenError&) {
      NoteFile(failures, path);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    } catch (const platform::EFCreateError&) {
      NoteFile(failures, path);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  report.summary = msg::kReplaceDone;
  AppendBlock(report.summary, failures, msg::kRemovedFromListLine1, msg::kRemovedFromListLine2);
  AppendBlock(report.summary, with_zero_byte, msg::kHasZeroByte);
  report.all_done = failures.empty() && with_zero_byte.empty();
  return report;
}

}  // namespace batch
