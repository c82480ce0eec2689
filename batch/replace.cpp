// Text replacement: each file is loaded, optionally backed up, rewritten as CR LF lines with every
// occurrence (or regular-expression match) replaced, and saved through a safe replacement that writes only
// into the file read, unchanged since.
#include <cstdint>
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
#include "batch/whole_file.h"
#include "batch/write_journal.h"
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
  kChanged,      // the path led to another file, or the file changed, between reading and writing
};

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

// Returns the outcome of a file whose new text was written (or not) with written.
FileOutcome OutcomeOf(ReplaceOutcome written) {
  return written == ReplaceOutcome::kChanged ? FileOutcome::kChanged : FileOutcome::kReplaced;
}

// ReplaceInFile for a file that GoesPiecewise: the same new text, made and written piece by piece.
FileOutcome ReplaceInPieces(const std::string& path, platform::File& source, const ReplaceOptions& options,
                            regex::TAWKStr& awk, std::int64_t& count) {
  const platform::FileStatus read_as = source.StatusAtOpen();
  // The file is read on while its successor is made; the process itself writes the successor.
  source.DropShareLock();
  char head[3];
  const std::size_t head_size = source.Read(head, sizeof head);
  source.Seek(0);
  if (ByteOrderMarkKind(std::string_view(head, head_size)) != TextKind::kShiftJis) {
    return FileOutcome::kNotShiftJis;
  }
  TextKindScanner kind;
  if (options.backup) {
    // A file holding a zero byte, or no Shift-JIS text, gets no backup either: it is found before the
    // copy is made.
    PieceReader scan(source);
    for (PieceEnd end = PieceEnd::kMore; end == PieceEnd::kMore;) {
      std::string_view piece;
      end = scan.Next(piece);
      if (end == PieceEnd::kZeroByte) return FileOutcome::kHasZeroByte;
      kind.Feed(piece);
    }
    if (kind.Kind() != TextKind::kShiftJis) return FileOutcome::kNotShiftJis;
    source.Seek(0);
    if (!CopyToBackup(path, path + "." + options.backup_ext, read_as.id)) return FileOutcome::kChanged;
  }
  FileOutcome left_alone = FileOutcome::kReplaced;
  const ReplaceOutcome written = ReplaceContentsStreamed(
      path,
      [&](const ContentWriter& write) {
        count = 0;
        CrLfJoiner joiner(write);
        const auto feed = [&joiner](std::string_view piece) { joiner.Feed(piece); };
        const bool whole = ForEachSearchedPiece(source, [&](const SearchedPiece& piece) {
          kind.Feed(piece.stored);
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
        return true;
      },
      std::nullopt, read_as);
  if (written != ReplaceOutcome::kReplaced) {
    count = 0;
    return written == ReplaceOutcome::kAbandoned ? left_alone : FileOutcome::kChanged;
  }
  // The last hold on the replaced file: its blocks are freed where no one waits for them.
  platform::CloseLater(std::move(source));
  return FileOutcome::kReplaced;
}

// Does the work of text replacement on the file at path; sets count to the number of replacements.
FileOutcome ReplaceInFile(const std::string& path, const ReplaceOptions& options, const RunPlan& plan,
                          regex::TAWKStr& awk, std::int64_t& count) {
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
    if (GoesPiecewise(path, opened, options, plan)) return ReplaceInPieces(path, opened, options, awk, count);
  }
  // What was read, for the write to check that it replaces this very file, unchanged.
  const platform::FileStatus read_as = (held.IsOpen() ? held : opened).StatusAtOpen();
  const FileBytes bytes = ReadWhole(held.IsOpen() ? held : opened);
  opened = platform::File();
  const std::string_view original = bytes.View();
  // A UTF-16 text is named as such rather than for the zero bytes it holds.
  if (DetectTextKind(original) != TextKind::kShiftJis) return FileOutcome::kNotShiftJis;
  // Lines end at the first zero byte for the engine and for the line rules; such a file (UTF-16 text, a
  // binary) would lose what follows it, so it is not touched at all.
  if (original.find('\0') != std::string_view::npos) return FileOutcome::kHasZeroByte;

  if (options.backup && !options.dry_run &&
      !CopyToBackup(path, path + "." + options.backup_ext, read_as.id)) {
    return FileOutcome::kChanged;
  }

  // The line list's round trip (split into lines, join with CR LF) changes nothing in a text whose lines
  // all end with CR LF already, so such a text is used as it was read, without a copy.
  std::string joined;
  const std::string_view text = JoinedText(original, joined);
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
        original, read_as, std::move(held)));
  }

  std::string replaced;
  platform::ReserveAtOnce(replaced, text.size() + text.size() / 8);
  if (options.use_regexp) {
    count = awk.ReplaceAllInto(options.replacement, text, replaced);
  } else {
    count = ReplacePlainInto(text, options.search, options.replacement, replaced);
  }
  std::string_view result = count > 0 ? std::string_view(replaced) : text;
  // The new text is split into lines again, so line breaks that the replacement brought in become CR LF
  // (only a replaced text can need it: the text searched is joined already).
  std::string rejoined;
  if (!IsCrLfText(result)) {
    joined = std::string();
    rejoined = JoinCrLf(result);
    replaced = std::string();
    result = rejoined;
  }

  if (options.dry_run) {
    if (platform::IsReadOnly(path)) throw platform::EFCreateError(path);
    return FileOutcome::kReplaced;
  }
  return OutcomeOf(ReplaceContents(path, result, original, read_as, std::move(held)));
}

}  // namespace

ReplaceReport ReplaceText(FileList& list, const ReplaceOptions& options, regex::TAWKStr& awk,
                          const Progress& progress) {
  // However the run ends, what it wrote reaches the disk; a normal end reports a failed flush.
  struct FlushAtEnd {
    bool reported = false;
    ~FlushAtEnd() {
      if (reported) return;
      try {
        FlushWrites();
      } catch (const platform::EFlushError&) {
        // Another failure is ending the run and is the one reported.
      }
    }
  } flush_at_end;
  // A file that an earlier run left half-written in place is made whole before anything reads it; a dry
  // run writes nothing, journals included.
  const JournalReport journals = options.dry_run ? JournalReport() : FinishInterruptedWrites();
  const RunPlan plan = PlanRun(options, awk);
  ReplaceReport report;
  std::string failures;
  std::string with_zero_byte;
  std::string not_shift_jis;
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
      switch (ReplaceInFile(path, options, plan, awk, count)) {
        case FileOutcome::kReplaced:
          report.counts.emplace_back(path, count);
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
  AppendBlock(report.summary, changed, msg::kChangedMeanwhile);
  report.all_done = failures.empty() && with_zero_byte.empty() && not_shift_jis.empty() && changed.empty() &&
                    completed.empty() && dropped.empty();
  report.failed = !failures.empty() || !changed.empty();
  return report;
}

}  // namespace batch
