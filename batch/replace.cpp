// Text replacement: each file is loaded, optionally backed up, rewritten as CR LF lines with every
// occurrence (or regular-expression match) replaced, and saved through a safe replacement that writes only
// into the file read, unchanged since.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "batch/file_copy.h"
#include "batch/hash64.h"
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
#include "batch/work_ahead.h"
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
  if (options.use_regexp) return awk.CountMatches(text, more_follows);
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

// Returns the outcome of a file whose new text was written (or not) with written, and tells the undo record
// (with the new text's hash where it is known).
FileOutcome OutcomeOf(ReplaceOutcome written, const ReplaceOptions& options,
                      std::optional<std::uint64_t> new_hash = std::nullopt) {
  if (options.undo != nullptr) options.undo->Written(written == ReplaceOutcome::kReplaced, new_hash);
  return written == ReplaceOutcome::kChanged ? FileOutcome::kChanged : FileOutcome::kReplaced;
}

// Returns where the replacement of the file of the undo record's last KeepOld is to put the replaced file,
// or nullptr.
platform::KeepReplaced* KeepTargetOf(const ReplaceOptions& options) {
  return options.undo != nullptr ? options.undo->KeepTarget() : nullptr;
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
  // The old and the new text are hashed for the undo record as they pass, rather than read again.
  if (options.undo != nullptr) options.undo->KeepOld(path, source, BackupOf(path, options), true);
  TextHash old_hash;
  TextHash new_hash;
  std::uint64_t old_bytes = 0;
  if (options.before_write) {
    options.before_write({path, {}, &source});
    source.Seek(0);
  }
  FileOutcome left_alone = FileOutcome::kReplaced;
  const ReplaceOutcome written = ReplaceContentsStreamed(
      path,
      [&](const ContentWriter& write) {
        count = 0;
        const auto hashed_write = [&](std::string_view piece) {
          new_hash.Add(piece);
          write(piece);
        };
        CrLfJoiner joiner(hashed_write);
        const auto feed = [&joiner](std::string_view piece) { joiner.Feed(piece); };
        const bool whole = ForEachSearchedPiece(source, [&](const SearchedPiece& piece) {
          old_hash.Add(piece.stored);
          old_bytes += piece.stored.size();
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
      std::nullopt, read_as, std::move(held), KeepTargetOf(options));
  // The second handle would keep the hold alive for a caller that reads the file again.
  source = platform::File();
  if (options.undo != nullptr) {
    // Pieces that do not add up to the file read are no hash of it: the record reads it again instead.
    const bool old_whole = old_bytes == static_cast<std::uint64_t>(read_as.size);
    options.undo->Written(written == ReplaceOutcome::kReplaced, new_hash.Value(),
                          old_whole ? std::optional<std::uint64_t>(old_hash.Value()) : std::nullopt);
  }
  if (written != ReplaceOutcome::kReplaced) {
    count = 0;
    return written == ReplaceOutcome::kAbandoned ? left_alone : FileOutcome::kChanged;
  }
  return FileOutcome::kReplaced;
}

// A file's text as the replacement searches it, read whole. Its views point into its own members, so it
// stays where it was filled.
struct SearchedFile {
  platform::FileStatus read_as;      // what was read, for the write to check that it replaces this very file
  FileBytes bytes;                   // the file's own bytes
  std::string converted;             // the code page 932 text of a UTF-8 file
  std::string_view stored;           // the code page 932 text: the file's own bytes, or converted
  std::string_view byte_order_mark;  // the UTF-8 byte-order mark that the new text gets again
  bool through_cp932 = false;        // the file's UTF-8 text is searched as code page 932
  std::string joined;                // the text's lines joined with CR LF, when that changes it
  std::string_view text;             // the text searched
  NewBytes new_bytes = NewBytes::kSame;

  SearchedFile() = default;
  SearchedFile(const SearchedFile&) = delete;
  SearchedFile& operator=(const SearchedFile&) = delete;

  // The file's own bytes.
  std::string_view Original() const { return bytes.View(); }
};

// Reads the file open as source whole into file and makes the text that is searched; returns the outcome of
// a file that is left alone, or nothing when its new text is to be made.
std::optional<FileOutcome> ReadSearched(platform::File& source, const ReplaceOptions& options,
                                        regex::TAWKStr& awk, SearchedFile& file) {
  file.read_as = source.StatusAtOpen();
  file.bytes = ReadWhole(source);
  const std::string_view original = file.Original();
  // The code page 932 text that is searched: the file's own bytes, or what UTF-8 text converts to.
  std::string_view& stored = file.stored;
  stored = original;
  bool zero_byte = false;
  const TextKind kind = DetectTextKind(original, zero_byte);
  file.through_cp932 = kind != TextKind::kShiftJis;
  if (file.through_cp932) {
    // A UTF-16 text is named as such rather than for the zero bytes it holds.
    if (!options.utf8_through_cp932 || kind == TextKind::kUtf16) return FileOutcome::kNotShiftJis;
    if (kind == TextKind::kUtf8Bom) file.byte_order_mark = original.substr(0, 3);
    std::optional<std::string> cp932 = platform::Utf8FileToCp932(original.substr(file.byte_order_mark.size()));
    if (!cp932) return FileOutcome::kNotCp932;
    file.converted = std::move(*cp932);
    stored = file.converted;
    zero_byte = file.converted.find('\0') != std::string::npos;
  }
  // Lines end at the first zero byte for the engine and for the line rules; such a file (UTF-16 text, a
  // binary) would lose what follows it, so it is not touched at all.
  if (zero_byte) return FileOutcome::kHasZeroByte;

  // The line list's round trip (split into lines, join with CR LF) changes nothing in a text whose lines
  // all end with CR LF already, so such a text is used as it was read, without a copy.
  file.text = JoinedText(stored, file.joined);
  file.new_bytes = file.text.data() == stored.data() ? NewBytes::kSame : NewBytes::kLineEnds;
  if (options.changed_only) {
    // Found before the backup: a file without a match is not touched at all.
    if (options.use_regexp) awk.SetRegExp(options.search);
    if (CountMatches(file.text, options, awk) == 0) return FileOutcome::kUnmatched;
  }
  return std::nullopt;
}

// The memory of a new text made whole.
struct NewText {
  std::string replaced;
  std::string rejoined;
  std::string back;
};

// Forms the whole new text of file in memory, sets count to the number of replacements and returns the
// text, as the file's own bytes (UTF-8 again for a file that went through code page 932), or nothing when
// such a text cannot go back to UTF-8.
std::optional<std::string_view> FormNewText(SearchedFile& file, const ReplaceOptions& options,
                                            regex::TAWKStr& awk, std::int64_t& count, NewText& out) {
  if (options.use_regexp) awk.SetRegExp(options.search);
  platform::ReserveAtOnce(out.replaced, file.text.size() + file.text.size() / 8);
  if (options.use_regexp) {
    count = awk.ReplaceAllInto(options.replacement, file.text, out.replaced);
  } else {
    count = ReplacePlainInto(file.text, options.search, options.replacement, out.replaced);
  }
  std::string_view result = count > 0 ? std::string_view(out.replaced) : file.text;
  // The new text is split into lines again, so line breaks that the replacement brought in become CR LF
  // (only a replaced text can need it: the text searched is joined already).
  if (!IsCrLfText(result)) {
    file.joined = std::string();
    out.rejoined = JoinCrLf(result);
    out.replaced = std::string();
    result = out.rejoined;
  }
  if (!file.through_cp932) return result;
  std::optional<std::string> utf8 = platform::Cp932ToUtf8File(result);
  if (!utf8) return std::nullopt;
  out.back.reserve(file.byte_order_mark.size() + utf8->size());
  out.back.append(file.byte_order_mark).append(*utf8);
  return out.back;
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
  SearchedFile file;
  const std::optional<FileOutcome> left_alone = ReadSearched(held.IsOpen() ? held : opened, options, awk, file);
  opened = platform::File();
  if (left_alone) return *left_alone;
  new_bytes = file.new_bytes;
  const std::string_view original = file.Original();
  const std::string_view text = file.text;

  // A converted file is written only when its new text converts back, so that is known before its backup.
  NewText made;
  std::optional<std::string_view> result;
  if (file.through_cp932) {
    result = FormNewText(file, options, awk, count, made);
    if (!result) return FileOutcome::kNotCp932;
  }

  if (options.backup && !options.dry_run &&
      !CopyToBackup(path, path + "." + options.backup_ext, file.read_as.id)) {
    return FileOutcome::kChanged;
  }

  if (options.undo != nullptr && !options.dry_run) {
    options.undo->KeepOld(path, original, BackupOf(path, options), &file.read_as);
  }
  if (options.before_write && !options.dry_run) options.before_write({path, file.stored, nullptr});
  if (!file.through_cp932) {
    if (options.use_regexp) awk.SetRegExp(options.search);
    if (!options.dry_run && plan.template_sound) {
      // The new text goes to the disk as it is made, through small buffers: holding all of it in fresh
      // memory would cost more than making it.
      TextHash new_hash;
      const ReplaceOutcome written = ReplaceContentsStreamed(
          path,
          [&](const ContentWriter& write) {
            // Line breaks that the replacement brought in become CR LF, as in the text searched.
            CrLfJoiner joiner([&](std::string_view piece) {
              new_hash.Add(piece);
              write(piece);
            });
            const auto feed = [&joiner](std::string_view piece) { joiner.Feed(piece); };
            count = options.use_regexp ? awk.ReplaceAllTo(options.replacement, text, feed)
                                       : ReplacePlainTo(text, options.search, options.replacement, feed);
            if (count == 0) joiner.Feed(text);
            joiner.Finish();
            return true;
          },
          original, file.read_as, std::move(held), KeepTargetOf(options));
      return OutcomeOf(written, options, new_hash.Value());
    }
    result = FormNewText(file, options, awk, count, made);
  }

  if (options.dry_run) {
    if (platform::IsReadOnly(path)) throw platform::EFCreateError(path);
    if (options.before_write) options.before_write({path, file.stored, nullptr});
    return FileOutcome::kReplaced;
  }
  return OutcomeOf(ReplaceContents(path, *result, original, file.read_as, std::move(held), KeepTargetOf(options)),
                   options, TextHashOf(*result));
}

// A run goes ahead on a second thread from this many files on; fewer are not worth the thread.
constexpr std::size_t kAheadMinFiles = 16;
// How many files the second thread prepares ahead of the calling thread at most.
constexpr std::size_t kAheadDepth = 4;
// Files at least this large are left to the calling thread: their texts are not held ahead.
constexpr std::int64_t kAheadMaxBytes = 256 * 1024;

// Returns true when a run over total files with options and plan prepares its files on a second thread.
bool GoesAhead(std::size_t total, const ReplaceOptions& options, const RunPlan& plan) {
  // A faulty pattern or template ends the run at its first file, which the calling thread finds alone.
  return options.work_ahead && total >= kAheadMinFiles && std::thread::hardware_concurrency() >= 2 &&
         plan.pattern_compiles && plan.template_sound;
}

// Returns true when now is the same file with the same contents as read_as.
bool Unchanged(const platform::FileStatus& now, const platform::FileStatus& read_as) {
  return now.kind == platform::FileKind::kRegular && now.id == read_as.id && now.size == read_as.size &&
         now.modified_ns == read_as.modified_ns && now.changed_ns == read_as.changed_ns;
}

// Returns an engine of its own for another thread, set as awk is and holding the run's pattern.
std::unique_ptr<regex::TAWKStr> TwinOf(const regex::TAWKStr& awk, const ReplaceOptions& options) {
  auto twin = std::make_unique<regex::TAWKStr>();
  twin->SetLineSeparator(awk.LineSeparator());
  twin->SetMatchMethod(awk.MatchMethod());
  if (awk.UseGroups()) twin->SetUseGroups(true);
  if (awk.UseFuzzyCharDic()) twin->SetUseFuzzyCharDic(true);
  if (awk.UseSynonymDic()) twin->SetUseSynonymDic(true);
  if (options.use_regexp) twin->SetRegExp(options.search);
  return twin;
}

// What the second thread made of one file.
struct PreparedFile {
  enum class State {
    kRedo,       // nothing prepared: the calling thread does the file the usual way
    kLeftAlone,  // the file is left as it is, for outcome
    kReady,      // the new text waits beside the file (a dry run: it was counted)
  };
  State state = State::kRedo;
  FileOutcome outcome = FileOutcome::kReplaced;
  platform::FileStatus read_as;        // the file as it was read
  std::unique_ptr<SearchedFile> file;  // what was read, for the undo record and before_write only
  std::int64_t count = 0;              // replacements made
  NewBytes new_bytes = NewBytes::kSame;
  StagedContents staged;  // the new text beside the file, unless in a dry run
};

// The files of a run, read, searched and their new texts written beside them by a second thread ahead of
// the calling thread, which takes them in the walk's order and does everything that records, reports or
// replaces a file there, exactly as a run on one thread does.
//
// A file is prepared ahead only when its turn cannot change what the preparation found: the second thread
// leaves to the calling thread (which then pauses it) every file that is one of the files still in flight
// (a second name of it, or the same path again), a link, a large file, and every file where anything
// unusual happens; and the calling thread, at the file's turn, redoes a file that changed since.
class FilesAhead {
 public:
  // Starts preparing paths, the run's files in walk order.
  FilesAhead(std::vector<std::string> paths, const ReplaceOptions& options, const regex::TAWKStr& awk)
      : paths_(std::move(paths)),
        options_(options),
        awk_(TwinOf(awk, options)),
        ahead_(paths_.size(), kAheadDepth, [this](std::size_t position) { return Prepare(position); }) {}

  // ReplaceInFile for the next file of the walk, at path.
  FileOutcome Replace(const std::string& path, const RunPlan& plan, regex::TAWKStr& awk, std::int64_t& count,
                      NewBytes& new_bytes) {
    const std::size_t position = next_++;
    const DoneWith done(*this, position);
    PreparedFile prepared = ahead_.Take();
    if (prepared.state == PreparedFile::State::kLeftAlone) return prepared.outcome;
    if (prepared.state == PreparedFile::State::kReady) {
      if (const std::optional<FileOutcome> outcome = Finish(path, prepared, count, new_bytes)) {
        return *outcome;
      }
    }
    prepared = PreparedFile();
    count = 0;
    new_bytes = NewBytes::kSame;
    const std::unique_lock<std::mutex> paused = ahead_.Pause();
    return ReplaceInFile(path, options_, plan, awk, count, new_bytes);
  }

 private:
  // Ends the flight of a file once the calling thread is done with it, however it ended.
  class DoneWith {
   public:
    DoneWith(FilesAhead& ahead, std::size_t position) : ahead_(ahead), position_(position) {}
    ~DoneWith() {
      const std::lock_guard<std::mutex> lock(ahead_.flight_mutex_);
      std::erase_if(ahead_.in_flight_, [this](const auto& entry) { return entry.first == position_; });
    }
    DoneWith(const DoneWith&) = delete;
    DoneWith& operator=(const DoneWith&) = delete;

   private:
    FilesAhead& ahead_;
    const std::size_t position_;
  };

  // Notes that the file at position is id; returns false when a file still in flight is id too.
  bool NoteInFlight(std::size_t position, const platform::FileId& id) {
    const std::lock_guard<std::mutex> lock(flight_mutex_);
    const bool alone = std::none_of(in_flight_.begin(), in_flight_.end(),
                                    [&id](const auto& entry) { return entry.second == id; });
    in_flight_.emplace_back(position, id);
    return alone;
  }

  // Runs on the second thread: reads the file at position, searches it and writes its new text beside it.
  PreparedFile Prepare(std::size_t position) {
    const std::string& path = paths_[position];
    PreparedFile prepared;
    // Looked at before it is opened: an open of a file that the calling thread holds would meet its lock.
    const std::optional<platform::FileStatus> status = platform::StatusOf(path, false);
    if (!status || !NoteInFlight(position, status->id)) return prepared;
    if (status->kind != platform::FileKind::kRegular || status->size >= kAheadMaxBytes) return prepared;
    platform::File source = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    if (source.StatusAtOpen().id != status->id) return prepared;
    auto file = std::make_unique<SearchedFile>();
    if (const std::optional<FileOutcome> left_alone = ReadSearched(source, options_, *awk_, *file)) {
      prepared.state = PreparedFile::State::kLeftAlone;
      prepared.outcome = *left_alone;
      return prepared;
    }
    NewText made;
    const std::optional<std::string_view> result = FormNewText(*file, options_, *awk_, prepared.count, made);
    if (!result) {
      prepared.state = PreparedFile::State::kLeftAlone;
      prepared.outcome = FileOutcome::kNotCp932;
      return prepared;
    }
    if (!options_.dry_run) {
      prepared.staged = StageContents(path, source, *result);
      if (!prepared.staged.IsReady()) return PreparedFile();
    }
    prepared.read_as = file->read_as;
    prepared.new_bytes = file->new_bytes;
    if ((options_.undo != nullptr && !options_.dry_run) || options_.before_write) {
      prepared.file = std::move(file);
    }
    prepared.state = PreparedFile::State::kReady;
    return prepared;
  }

  // Ends the work on the prepared file at path as ReplaceInFile does; returns nothing when the file changed
  // since it was prepared, so that it must be done anew.
  std::optional<FileOutcome> Finish(const std::string& path, PreparedFile& prepared, std::int64_t& count,
                                    NewBytes& new_bytes) {
    count = prepared.count;
    new_bytes = prepared.new_bytes;
    if (options_.dry_run) {
      if (platform::IsReadOnly(path)) throw platform::EFCreateError(path);
      if (options_.before_write) options_.before_write({path, prepared.file->stored, nullptr});
      return FileOutcome::kReplaced;
    }
    platform::File held;
    if (options_.backup) {
      // The copy opens the file without sharing, which a hold would refuse: the file is held after it.
      const std::optional<platform::FileStatus> now = platform::StatusOf(path, false);
      if (!now || !Unchanged(*now, prepared.read_as)) return std::nullopt;
      if (!CopyToBackup(path, BackupOf(path, options_), prepared.read_as.id)) return FileOutcome::kChanged;
      NoteBeforeWrite(path, prepared);
      held = platform::File::OpenToReplace(path);
      if (!held.IsOpen()) throw platform::EFCreateError(path);
    } else {
      held = platform::File::OpenToReplace(path);
      if (!held.IsOpen() || !Unchanged(held.StatusAtOpen(), prepared.read_as)) return std::nullopt;
      NoteBeforeWrite(path, prepared);
    }
    return OutcomeOf(CommitStaged(std::move(prepared.staged), prepared.read_as, std::move(held)), options_);
  }

  // Gives the undo record the old text of the prepared file at path, and the front end the file about to be
  // written.
  void NoteBeforeWrite(const std::string& path, const PreparedFile& prepared) {
    if (options_.undo != nullptr) {
      options_.undo->KeepOld(path, prepared.file->Original(), BackupOf(path, options_));
    }
    if (options_.before_write) options_.before_write({path, prepared.file->stored, nullptr});
  }

  const std::vector<std::string> paths_;
  const ReplaceOptions& options_;
  // The second thread's own engine: one engine object is not to be used by two threads.
  const std::unique_ptr<regex::TAWKStr> awk_;
  // The files between the calling thread's and the second thread's, by walk position and identity.
  std::mutex flight_mutex_;
  std::vector<std::pair<std::size_t, platform::FileId>> in_flight_;
  // The walk position of the file that the calling thread takes next.
  std::size_t next_ = 0;
  // Last: its thread starts once everything it uses exists.
  WorkAhead<PreparedFile> ahead_;
};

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
  std::unique_ptr<FilesAhead> ahead;
  if (GoesAhead(total, options, plan)) {
    std::vector<std::string> paths;
    paths.reserve(total);
    for (std::size_t done = 0; done < total; ++done) paths.push_back(list[total - 1 - done]);
    ahead = std::make_unique<FilesAhead>(std::move(paths), options, awk);
  }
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
      const FileOutcome outcome = ahead ? ahead->Replace(path, plan, awk, count, new_bytes)
                                        : ReplaceInFile(path, options, plan, awk, count, new_bytes);
      switch (outcome) {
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
  ahead.reset();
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
