// Text replacement: each file is loaded, optionally backed up, rewritten as CR LF lines with every
// occurrence (or regular-expression match) replaced, and saved through a safe replacement that writes only
// into the file read, unchanged since.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "batch/file_copy.h"
#include "batch/line_text.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/piece_reader.h"
#include "batch/safe_replace.h"
#include "batch/searched_text.h"
#include "batch/summary.h"
#include "batch/text_kind.h"
#include "batch/undo_recorder.h"
#include "batch/whole_file.h"
#include "batch/write_journal.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_system.h"
#include "platform/large_memory.h"
#include "platform/later_close.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "regex/regex.h"

namespace batch {

namespace {

// How the work on one file ended, when no failure ended it.
enum class FileOutcome {
  kReplaced,     // the file was saved (or would be, in a dry run)
  kHasZeroByte,  // the file holds a zero byte and was left as it was
  kNotShiftJis,  // the file is UTF-8 or UTF-16 text and was left as it was
  kNotCp932,     // UTF-8 text that code page 932 cannot carry there and back, left as it was
  kUnmatched,    // nothing matched and only changed files are written: the file was not touched
  kChanged,      // the path led to another file, or the file changed, between reading and writing
};

// Returns the number of matches in text, a piece of the joined text that is the last one unless
// more_follows, without forming any new text.
std::int64_t CountMatches(std::string_view text, const ReplaceOptions& options, const regex::TAWKStr& awk,
                          bool more_follows = false) {
  if (options.use_regexp) return awk.ForEachMatch(text, [](std::size_t, std::size_t) {}, more_follows);
  return ReplacePlainTo(text, options.search, options.replacement, [](std::string_view) {});
}

// What a run decides once about its pattern and template, before the first file.
struct RunPlan {
  bool pattern_compiles = true;        // the search compiles (a plain search always does)
  bool matches_stay_in_lines = false;  // no match can span a line end, so a file may go piece by piece
  bool template_sound = true;          // the template expands without an error
};

// Returns the plan of a run with options. A faulty pattern is only noted here: it raises its error when
// the first file is worked on, as it always has.
RunPlan PlanRun(const ReplaceOptions& options, regex::TAWKStr& awk) {
  RunPlan plan;
  if (!options.use_regexp) {
    plan.matches_stay_in_lines = MatchesStayInLines(false, options.search, awk);
    return plan;
  }
  try {
    awk.SetRegExp(options.search);
    plan.matches_stay_in_lines = MatchesStayInLines(true, options.search, awk);
  } catch (const regex::ERegExpParser&) {
    plan.pattern_compiles = false;
  }
  // Such a template is otherwise only found out at the first match, before anything is written.
  try {
    regex::TAWKStr::ExpandReplacement(options.replacement, std::string_view());
  } catch (const regex::ERegExpParser&) {
    plan.template_sound = false;
  }
  return plan;
}

// Returns true when the replacement of the file open as source may go piece by piece: a large file that
// no match can span a line end of, that is replaced through a new file beside it (one name, a folder that
// takes new files: only a file written in place needs its old text kept whole), with a sound template.
bool GoesPiecewise(const std::string& path, const platform::File& source, const ReplaceOptions& options,
                   const RunPlan& plan) {
  if (options.dry_run || !plan.pattern_compiles || !plan.template_sound) return false;
  const platform::FileStatus& status = source.StatusAtOpen();
  if (!GoesByPieces(status.size, plan.matches_stay_in_lines) || status.links != 1) return false;
  const std::string real = platform::ResolveLinks(path);
  return !real.empty() && platform::FolderTakesNewFiles(platform::ExtractFilePath(real));
}

// Returns the outcome of a file whose new text was written (or not) with written, and tells the undo record.
FileOutcome OutcomeOf(ReplaceOutcome written, const ReplaceOptions& options) {
  if (options.undo != nullptr) options.undo->Written(written == ReplaceOutcome::kReplaced);
  return written == ReplaceOutcome::kChanged ? FileOutcome::kChanged : FileOutcome::kReplaced;
}

// Returns the backup path of the file at path, or "" when the run makes none.
std::string BackupOf(const std::string& path, const ReplaceOptions& options) {
  return options.backup ? path + "." + options.backup_ext : std::string();
}

// ReplaceInFile for a file that GoesPiecewise: the same new text, made and written piece by piece.
FileOutcome ReplaceInPieces(const std::string& path, platform::File& source, const ReplaceOptions& options,
                            regex::TAWKStr& awk, std::int64_t& count, NewBytes& new_bytes) {
  const platform::FileStatus read_as = source.StatusAtOpen();
  char head[3];
  const std::size_t head_size = source.Read(head, sizeof head);
  source.Seek(0);
  if (ByteOrderMarkKind(std::string_view(head, head_size)) != TextKind::kShiftJis) {
    return FileOutcome::kNotShiftJis;
  }
  TextKindScanner kind;
  // A first pass reads the whole file already: the kind it tells holds for the second, as a file changed
  // in between is not replaced.
  const bool kind_known = options.backup || options.changed_only;
  if (kind_known) {
    // A file holding a zero byte, or no Shift-JIS text, gets no backup either: it is found before the
    // copy is made; so is a file without a match when only changed files are written.
    std::int64_t found = 0;
    const bool whole = ForEachSearchedPiece(source, [&](const SearchedPiece& piece) {
      kind.Feed(piece.stored);
      if (options.changed_only && found == 0) found = CountMatches(piece.text, options, awk, !piece.last);
    });
    if (!whole) return FileOutcome::kHasZeroByte;
    if (kind.Kind() != TextKind::kShiftJis) return FileOutcome::kNotShiftJis;
    if (options.changed_only && found == 0) return FileOutcome::kUnmatched;
    // The copy opens the file without sharing, which this open would refuse.
    source = platform::File();
    if (options.backup && !CopyToBackup(path, path + "." + options.backup_ext, read_as.id)) {
      return FileOutcome::kChanged;
    }
  }
  new_bytes = NewBytes::kSame;
  // The file is read on while its successor is made. It is held for writing first and read through a second
  // handle of that hold: Windows refuses a hold for writing while any other open reads the file, the
  // process's own included. A change since it was read is found before the rename.
  source = platform::File();
  platform::File held = platform::File::OpenToReplace(platform::ResolveLinks(path));
  if (!held.IsOpen()) throw platform::EFCreateError(path);
  source = held.Duplicate();
  if (options.undo != nullptr) options.undo->KeepOld(path, source, BackupOf(path, options));
  if (options.before_write) {
    options.before_write({path, {}, &source});
    source.Seek(0);
  }
  FileOutcome left_alone = FileOutcome::kReplaced;
  const ReplaceOutcome written = ReplaceContentsStreamed(
      path,
      [&](const ContentWriter& write) {
        count = 0;
        CrLfJoiner joiner(write);
        const auto feed = [&joiner](std::string_view piece) { joiner.Feed(piece); };
        const bool whole = ForEachSearchedPiece(source, [&](const SearchedPiece& piece) {
          if (!kind_known) kind.Feed(piece.stored);
          if (piece.text.data() != piece.stored.data()) new_bytes = NewBytes::kLineEnds;
          const regex::MatchCount found =
              options.use_regexp ? awk.ReplaceAllTo(options.replacement, piece.text, feed, !piece.last)
                                 : ReplacePlainTo(piece.text, options.search, options.replacement, feed);
          if (found == 0) joiner.Feed(piece.text);
          count += found;
        });
        if (!whole) {
          left_alone = FileOutcome::kHasZeroByte;
          return false;
        }
        // Only the whole file tells UTF-8 apart; what was made so far is thrown away.
        if (kind.Kind() != TextKind::kShiftJis) {
          left_alone = FileOutcome::kNotShiftJis;
          return false;
        }
        joiner.Finish();
        // Windows renames over no file that is open; the hold, the last open, goes after the rename, where
        // freeing the old blocks keeps no one waiting.
        source = platform::File();
        return true;
      },
      std::nullopt, read_as, std::move(held));
  // The second handle would keep the hold alive for a caller that reads the file again.
  source = platform::File();
  if (options.undo != nullptr) options.undo->Written(written == ReplaceOutcome::kReplaced);
  if (written != ReplaceOutcome::kReplaced) {
    count = 0;
    return written == ReplaceOutcome::kAbandoned ? left_alone : FileOutcome::kChanged;
  }
  return FileOutcome::kReplaced;
}

// Does the work of text replacement on the file at path; sets count to the number of replacements and
// new_bytes to what saving does to the file's bytes.
FileOutcome ReplaceInFile(const std::string& path, const ReplaceOptions& options, const RunPlan& plan,
                          regex::TAWKStr& awk, std::int64_t& count, NewBytes& new_bytes) {
  // The file is read and replaced through one open where it can be: nobody can change it in between, and
  // it costs half the calls. A backup copy opens the file on its own (and would meet this hold), a large
  // file goes piece by piece with holds of its own, a dry run writes nothing; a link, a read-only or a
  // held file takes the way through two opens, which reports it as before.
  platform::File held;
  if (!options.dry_run && !options.backup) {
    held = platform::File::OpenToReplace(path);
    if (held.IsOpen() && held.StatusAtOpen().size >= static_cast<std::int64_t>(kPiecewiseBytes)) {
      held = platform::File();
    }
  }
  platform::File opened;
  if (!held.IsOpen()) {
    opened = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    if (GoesPiecewise(path, opened, options, plan)) {
      const FileOutcome outcome = ReplaceInPieces(path, opened, options, awk, count, new_bytes);
      if (outcome != FileOutcome::kNotShiftJis || !options.utf8_through_cp932) return outcome;
      // UTF-8 text goes through code page 932 whole: it is read again.
      count = 0;
      opened = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    }
  }
  // What was read, for the write to check that it replaces this very file, unchanged.
  const platform::FileStatus read_as = (held.IsOpen() ? held : opened).StatusAtOpen();
  const FileBytes bytes = ReadWhole(held.IsOpen() ? held : opened);
  opened = platform::File();
  const std::string_view original = bytes.View();
  // The code page 932 text that is searched: the file's own bytes, or what UTF-8 text converts to.
  std::string_view stored = original;
  std::string converted;
  std::string_view byte_order_mark;
  bool zero_byte = false;
  const TextKind kind = DetectTextKind(original, zero_byte);
  const bool through_cp932 = kind != TextKind::kShiftJis;
  if (through_cp932) {
    // A UTF-16 text is named as such rather than for the zero bytes it holds.
    if (!options.utf8_through_cp932 || kind == TextKind::kUtf16) return FileOutcome::kNotShiftJis;
    if (kind == TextKind::kUtf8Bom) byte_order_mark = original.substr(0, 3);
    std::optional<std::string> cp932 = platform::Utf8FileToCp932(original.substr(byte_order_mark.size()));
    if (!cp932) return FileOutcome::kNotCp932;
    converted = std::move(*cp932);
    stored = converted;
    zero_byte = converted.find('\0') != std::string::npos;
  }
  // Lines end at the first zero byte for the engine and for the line rules; such a file (UTF-16 text, a
  // binary) would lose what follows it, so it is not touched at all.
  if (zero_byte) return FileOutcome::kHasZeroByte;

  // The line list's round trip (split into lines, join with CR LF) changes nothing in a text whose lines
  // all end with CR LF already, so such a text is used as it was read, without a copy.
  std::string joined;
  const std::string_view text = JoinedText(stored, joined);
  new_bytes = text.data() == stored.data() ? NewBytes::kSame : NewBytes::kLineEnds;
  if (options.changed_only) {
    // Found before the backup: a file without a match is not touched at all.
    if (options.use_regexp) awk.SetRegExp(options.search);
    if (CountMatches(text, options, awk) == 0) return FileOutcome::kUnmatched;
  }

  // Forms the whole new text in memory and returns it, as the file's own bytes (UTF-8 again for a file
  // that went through code page 932), or nothing when such a text cannot go back to UTF-8.
  std::string replaced;
  std::string rejoined;
  std::string back;
  const auto form_new_text = [&]() -> std::optional<std::string_view> {
    if (options.use_regexp) awk.SetRegExp(options.search);
    platform::ReserveAtOnce(replaced, text.size() + text.size() / 8);
    if (options.use_regexp) {
      count = awk.ReplaceAllInto(options.replacement, text, replaced);
    } else {
      count = ReplacePlainInto(text, options.search, options.replacement, replaced);
    }
    std::string_view result = count > 0 ? std::string_view(replaced) : text;
    // The new text is split into lines again, so line breaks that the replacement brought in become CR LF
    // (only a replaced text can need it: the text searched is joined already).
    if (!IsCrLfText(result)) {
      joined = std::string();
      rejoined = JoinCrLf(result);
      replaced = std::string();
      result = rejoined;
    }
    if (!through_cp932) return result;
    std::optional<std::string> utf8 = platform::Cp932ToUtf8File(result);
    if (!utf8) return std::nullopt;
    back.reserve(byte_order_mark.size() + utf8->size());
    back.append(byte_order_mark).append(*utf8);
    return back;
  };
  // A converted file is written only when its new text converts back, so that is known before its backup.
  std::optional<std::string_view> result;
  if (through_cp932) {
    result = form_new_text();
    if (!result) return FileOutcome::kNotCp932;
  }

  if (options.backup && !options.dry_run &&
      !CopyToBackup(path, path + "." + options.backup_ext, read_as.id)) {
    return FileOutcome::kChanged;
  }

  if (options.undo != nullptr && !options.dry_run) options.undo->KeepOld(path, original, BackupOf(path, options));
  if (options.before_write && !options.dry_run) options.before_write({path, stored, nullptr});
  if (!through_cp932) {
    if (options.use_regexp) awk.SetRegExp(options.search);
    if (!options.dry_run && plan.template_sound) {
      // The new text goes to the disk as it is made, through small buffers: holding all of it in fresh
      // memory would cost more than making it.
      return OutcomeOf(ReplaceContentsStreamed(
          path,
          [&](const ContentWriter& write) {
            // Line breaks that the replacement brought in become CR LF, as in the text searched.
            CrLfJoiner joiner(write);
            const auto feed = [&joiner](std::string_view piece) { joiner.Feed(piece); };
            count = options.use_regexp ? awk.ReplaceAllTo(options.replacement, text, feed)
                                       : ReplacePlainTo(text, options.search, options.replacement, feed);
            if (count == 0) joiner.Feed(text);
            joiner.Finish();
            return true;
          },
          original, read_as, std::move(held)), options);
    }
    result = form_new_text();
  }

  if (options.dry_run) {
    if (platform::IsReadOnly(path)) throw platform::EFCreateError(path);
    if (options.before_write) options.before_write({path, stored, nullptr});
    return FileOutcome::kReplaced;
  }
  return OutcomeOf(ReplaceContents(path, *result, original, read_as, std::move(held)), options);
}

}  // namespace

ReplaceReport ReplaceText(FileList& list, const ReplaceOptions& options, regex::TAWKStr& awk,
                          const Progress& progress) {
  FlushWritesAtEnd flush_at_end;
  // A file that an earlier run left half-written in place is made whole before anything reads it; a dry
  // run writes nothing, journals included.
  const JournalReport journals = options.dry_run ? JournalReport() : FinishInterruptedWrites();
  const RunPlan plan = PlanRun(options, awk);
  ReplaceReport report;
  std::string failures;
  std::string with_zero_byte;
  std::string not_shift_jis;
  std::string not_cp932;
  std::string changed;
  std::set<std::string> swept_folders;
  const std::size_t total = list.size();
  // From the last entry to the first, so that deleting the current entry moves none still to come.
  for (std::size_t done = 0; done < total; ++done) {
    const std::size_t index = total - 1 - done;
    const std::string path = list[index];
    ReportProgress(progress, done, total, path);
    // Working files that a killed run left beside the files go, once per folder.
    if (!options.dry_run && swept_folders.insert(platform::ExtractFileDir(path)).second) {
      platform::RemoveStaleWorkingFiles(platform::ExtractFileDir(path));
    }
    try {
      std::int64_t count = 0;
      NewBytes new_bytes = NewBytes::kSame;
      switch (ReplaceInFile(path, options, plan, awk, count, new_bytes)) {
        case FileOutcome::kReplaced:
          report.counts.emplace_back(path, count);
          report.new_bytes.push_back(count > 0 ? NewBytes::kReplaced : new_bytes);
          break;
        case FileOutcome::kUnmatched:
          break;
        case FileOutcome::kNotCp932:
          NoteFile(not_cp932, path);
          break;
        case FileOutcome::kHasZeroByte:
          NoteFile(with_zero_byte, path);
          break;
        case FileOutcome::kNotShiftJis:
          NoteFile(not_shift_jis, path);
          break;
        case FileOutcome::kChanged:
          NoteFile(changed, path);
          break;
      }
    } catch (const platform::EFOpenError&) {
      NoteFile(failures, path);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    } catch (const platform::EFCreateError&) {
      NoteFile(failures, path);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  flush_at_end.reported = true;
  FlushWrites();

  std::string completed;
  std::string dropped;
  for (const std::string& path : journals.completed) NoteFile(completed, path);
  for (const std::string& path : journals.dropped) NoteFile(dropped, path);
  report.summary = msg::kReplaceDone;
  AppendBlock(report.summary, completed, msg::kJournalCompleted);
  AppendBlock(report.summary, dropped, msg::kJournalDropped);
  AppendBlock(report.summary, failures, msg::kRemovedFromListLine1, msg::kRemovedFromListLine2);
  AppendBlock(report.summary, with_zero_byte, msg::kHasZeroByte);
  AppendBlock(report.summary, not_shift_jis, msg::kNotShiftJis);
  AppendBlock(report.summary, not_cp932, msg::kNotCp932);
  AppendBlock(report.summary, changed, msg::kChangedMeanwhile);
  report.all_done = failures.empty() && with_zero_byte.empty() && not_shift_jis.empty() && not_cp932.empty() &&
                    changed.empty() &&
                    completed.empty() && dropped.empty();
  report.failed = !failures.empty() || !changed.empty();
  report.figures.written = report.counts.size();
  for (std::size_t i = 0; i < report.counts.size(); ++i) {
    report.figures.done += report.counts[i].second;
    if (report.new_bytes[i] != NewBytes::kSame) ++report.figures.changed;
  }
  report.figures.failed = NotedFiles(failures) + NotedFiles(changed);
  // Every other file met one of the outcomes that leave a file alone on purpose.
  report.figures.passed_over = total - report.figures.written - report.figures.failed;
  return report;
}

}  // namespace batch
