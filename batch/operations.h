// The four batch operations on the file list, each one function that walks the list, does its work on
// disk and returns the summary text that closes the run, exactly as the user sees it.
//
// Every operation mutates the list in place as it goes, so that when a failure that it does not catch ends
// the run (the exception passes to the caller), the caller holds the list as the run left it:
//   - ReplaceText and SetTimeStamps walk from the last entry to the first and delete the entries of missing
//     or unusable files as they go;
//   - RenameFiles walks from the first entry to the last and replaces the list only after a normal end;
//   - WipeFiles walks from the last entry to the first and leaves the list empty however it ends.
// Per file, ReplaceText catches platform::EFOpenError and platform::EFCreateError, RenameFiles and WipeFiles
// catch platform::EFOpenError; everything else (platform::EFCreateError of renaming and wiping,
// platform::EWriteError, platform::EReadError, regex::ERegExpParser) ends the run.
//
// File contents, search texts, replacement templates, name prefixes and extensions are byte strings used as
// given (code page 932 for texts inside files); paths and summaries are UTF-8 and joined as they are.
// Summaries separate their lines with CR LF. Memory stays near the size of the largest file in the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/file_list.h"
#include "platform/file_time.h"

namespace platform {
class File;
}

namespace regex {
class TAWKStr;
}

namespace batch {

class UndoRecorder;

// The operation kinds, numbered as the input check knows them.
enum class OperationKind {
  kReplace = 0,     // text replacement
  kRename = 1,      // numbered renaming and extension change
  kTimeStamps = 2,  // time-stamp setting
  kWipe = 3,        // overwrite-and-delete
};

// Tells a front end which file the walk has reached.
struct Progress {
  // Called before each entry is worked on: done entries walked so far, total entries at the start, path.
  std::function<void(std::size_t done, std::size_t total, const std::string& path)> on_file;
};

// The first condition of the input check that holds; each names the control that gets the focus.
enum class ValidationFailure {
  kNone,               // the run may start
  kNoFiles,            // the list is empty (btnRefer)
  kNoSearchText,       // the search text is empty (lbledtBefore)
  kNoBackupExtension,  // backup ticked, its extension blank (lbledtBackup)
  kNothingToChange,    // neither name nor extension ticked (chkFilename)
  kNoFileName,         // name ticked, its prefix blank (lbledtFilename)
  kNoNewExtension,     // extension ticked, it is blank (lbledtExtension)
  kNoTimeChecked,      // no time ticked (chkCreatetime)
};

// A file whose new text is about to be written (or that a dry run would write), for a front end that shows
// what the write does: its text as the replacement searches it, either whole or through the open file.
struct FileAboutToChange {
  const std::string& path;                // the file's path in the list
  std::string_view stored;                // the whole code page 932 text (as stored, or converted from UTF-8)
  platform::File* by_pieces = nullptr;    // or, for a file replaced piece by piece, the file open at its start
};

// Inputs of text replacement.
struct ReplaceOptions {
  std::string search;              // search text or pattern, code page 932 bytes as typed
  std::string replacement;         // replacement text or template, code page 932 bytes as typed
  bool use_regexp = false;         // search is a regular expression and replacement a template
  bool backup = true;              // copy each file to path + "." + backup_ext first
  std::string backup_ext = "bak";  // backup extension without its dot, as typed
  bool dry_run = false;            // read and count only: no backup, nothing written
  // Write (and back up) only the files in which something matched; the others are not touched at all.
  bool changed_only = false;
  // UTF-8 text (byte-order mark kept) is replaced too, through code page 932, when every character of it
  // and of its new text goes there and back unchanged; otherwise it is left alone as other text is.
  bool utf8_through_cp932 = false;
  UndoRecorder* undo = nullptr;    // where the run notes what it changes, for undo; none notes nothing
  // Called for each file just before its new text is written (in a dry run, once the file is known to be
  // one that the run would write), one file at a time; a file read through by_pieces is put back at its
  // start afterwards. The summary names a file that is then not written after all (changed meanwhile).
  std::function<void(const FileAboutToChange&)> before_write;
  // A run over many files may read, search and write the next few files' new texts on a second thread
  // while it replaces one; the files, the summary and every note come out as on one thread. Off unless
  // asked: over 10,000 files of 4 KB it was measured no faster and took more processor time, since such a
  // run waits on creating, renaming and freeing files rather than on searching them.
  bool work_ahead = false;
};

// The order in which renaming hands out its numbers.
enum class RenameOrder {
  kList,      // the list's own order (the window's): the entry at position i gets start + i
  kNatural,   // by path, runs of digits compared as numbers (IMG_2 before IMG_10)
  kName,      // by path, byte for byte
  kModified,  // by last-write time, oldest first; equal times keep the list's order
};

// Inputs of renaming; at least one of the two changes is ticked. The defaults are the window's.
struct RenameOptions {
  bool rename_file = false;       // the base name becomes prefix + number
  std::string prefix;             // the prefix, as typed
  bool change_extension = false;  // the extension becomes "." + extension
  std::string extension;          // the new extension without its dot, as typed
  bool dry_run = false;           // work out the new names only: nothing copied or deleted
  std::uint64_t start = 0;        // the number of the first file
  // The width of the number, padded with zeros; 0 for as wide as the largest number of the run needs, and
  // never fewer than three digits.
  std::size_t digits = 3;
  // A number wider than digits keeps only its last digits (the window's rule: 1000 gives 000), so that
  // numbers repeat from the 1,001st file on; otherwise it is written whole.
  bool cut_to_digits = true;
  RenameOrder order = RenameOrder::kList;
  // The new file keeps the last-write and last-access times of the old one instead of taking the copy's.
  bool keep_times = false;
  // Where the run notes the names it changes, for undo; none notes nothing.
  UndoRecorder* undo = nullptr;
};

// Inputs of time-stamp setting: a moment in local time for each time to set, none for a time kept.
struct TimeOptions {
  // Creation time; where platform::kCanSetCreationTime is false, every file is named as not set.
  std::optional<platform::LocalDateTime> created;
  // Last-write time.
  std::optional<platform::LocalDateTime> modified;
  // Last-access time.
  std::optional<platform::LocalDateTime> accessed;
  // Check the files only: no time is set.
  bool dry_run = false;
  // Where the run notes the times it changes, for undo; none notes nothing.
  UndoRecorder* undo = nullptr;
};

// Inputs of overwrite-and-delete; the question before it is the front end's.
struct WipeOptions {
  bool dry_run = false;  // check the files only: nothing overwritten or deleted (the list is still emptied)
};

// How many files a run did what to, for a front end that shows figures beside the summary (the summary
// itself never holds them). A dry run counts what the run would do.
struct RunFigures {
  std::size_t written = 0;      // files written: new contents, a copy under the new name, times, overwrites
  std::size_t changed = 0;      // files of written whose contents, name or times the run meant to change
  std::int64_t done = 0;        // matches replaced, files renamed, times set, files wiped or files restored
  std::size_t passed_over = 0;  // files left alone on purpose (named in the summary, or without a match)
  std::size_t failed = 0;       // files that could not be worked on
};

// What a run that ended normally reports.
struct RunReport {
  std::string summary;   // the text of the closing message box
  bool all_done = true;  // false when the summary names any file
  RunFigures figures;    // what the run did, counted
};

// What saving a file does (or would do) to its bytes.
enum class NewBytes {
  kReplaced,  // something matched
  kLineEnds,  // nothing matched; line ends become CR LF, or a last CR LF is added
  kSame,      // nothing matched and the bytes stay the same; the file is still written (and backed up)
};

// What text replacement reports.
struct ReplaceReport : RunReport {
  // The number of replacements per file saved (or that a dry run would save), in walk order.
  std::vector<std::pair<std::string, std::int64_t>> counts;
  // What saving did to the bytes of each file of counts, at the same index.
  std::vector<NewBytes> new_bytes;
  // Some file could not be loaded, backed up or saved; files left alone on purpose (a zero byte, no
  // Shift-JIS text) are named in the summary but are no failure.
  bool failed = false;
};

// What renaming reports.
struct RenameReport : RunReport {
  // The old and the new path of each file copied (or that a dry run would copy), in numbering order.
  std::vector<std::pair<std::string, std::string>> renamed;
};

// The new names a renaming run would give, worked out before anything is touched.
struct RenamePlan {
  // The old and the new path of each entry, in numbering order (entries that no longer exist left out).
  std::vector<std::pair<std::string, std::string>> names;
  // The entries whose new name is already taken when their turn comes: by an entry that the run does not
  // free first, or by an earlier entry of the same run. Old and new path, in numbering order.
  std::vector<std::pair<std::string, std::string>> clashes;
};

// Returns text without the bytes below 33 at both ends; serves only the emptiness tests of the input check.
std::string TrimForCheck(std::string_view text);

// Input check of text replacement: the list, then the search text (untrimmed), then the backup extension.
ValidationFailure CheckReplaceInput(const FileList& list, const ReplaceOptions& options);
// Input check of renaming: the list, then that something is ticked, then the prefix, then the extension.
ValidationFailure CheckRenameInput(const FileList& list, const RenameOptions& options);
// Input check of time stamps: the list, then that some time is given.
ValidationFailure CheckTimeInput(const FileList& list, const TimeOptions& options);
// Input check of overwrite-and-delete: the list only.
ValidationFailure CheckWipeInput(const FileList& list);
// Returns the message of a failed check ("" for kNone).
const char* ValidationMessage(ValidationFailure failure);

// Replaces the search text in every file of the list (last entry first) and saves each file with CR LF
// line ends, after an optional backup. In regular-expression mode awk (set to mcls_CRLF, dictionaries off)
// gets the pattern for every file; in plain mode it is not used. A file that cannot be loaded, backed up or
// saved leaves the list; a file holding a zero byte, or UTF-8 or UTF-16 text (see text_kind.h), is left
// unchanged, named and stays (UTF-8 text goes through code page 932 when the options ask for it, and is
// named only when it cannot). With changed_only a file without a match is neither written nor named. Throws
// what ends the run.
ReplaceReport ReplaceText(FileList& list, const ReplaceOptions& options, regex::TAWKStr& awk,
                          const Progress& progress = {});

// Copies every file of the list (first entry first) to its new name in its own folder, never over an
// existing file, and deletes the source; afterwards the list holds the new names in numbering order
// (entries passed over because their new name exists keep their old name). Throws what ends the run,
// leaving the list untouched then.
RenameReport RenameFiles(FileList& list, const RenameOptions& options, const Progress& progress = {});

// Works out every new name of a renaming run and the names that would clash, touching nothing; so a front
// end can show the names and refuse a run that would clash before its first copy.
RenamePlan PlanRename(const FileList& list, const RenameOptions& options);

// Sets the given times of every file of the list (last entry first). A missing or read-only file leaves the
// list; a file whose times could not be set stays and is named.
RunReport SetTimeStamps(FileList& list, const TimeOptions& options, const Progress& progress = {});

// Overwrites every file of the list (last entry first) wherever it holds data (not in the holes of a sparse
// file), then with a six-byte text, renames it to a meaningless name and deletes it; files passed over or
// not deleted are named. Symbolic links and files with other names (hard links) are passed over, each
// named in a block of its own. The list is
// empty afterwards, also when a failure ends the run.
RunReport WipeFiles(FileList& list, const WipeOptions& options = {}, const Progress& progress = {});

}  // namespace batch
