// `zorvan-batch find`: the matches that `replace` would replace, as offsets in the joined text or in the
// stored bytes, or counted per file. No file is changed.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "batch/whole_file.h"
#include "batch/line_text.h"
#include "batch/messages.h"
#include "batch/piece_reader.h"
#include "batch/shown_name.h"
#include "batch/text_kind.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"
#include "cli/pattern_warnings.h"
#include "cli/plain_search.h"
#include "cli/raw_offsets.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "regex/regex.h"

namespace cli {

namespace {

// Thrown when a file read whole turns out to be UTF-8 or UTF-16 text, which the replacement leaves alone.
struct NotShiftJisText {};
// Thrown when a file holds a zero byte, which the replacement leaves alone too.
struct ZeroByteFound {};

constexpr OptionSpec kFindOptions[] = {{"--regex", false},       {"--fuzzy", false}, {"--raw", false},
                                       {"--line-sep", true},     {"--count", false}, {"--ext", true},
                                       {"--pattern-file", true}, {"--null", false},  {"-0", false},
                                       {"--groups", false}};

// Returns the line separator named by --line-sep (crlf when it is not given).
regex::TMatchCORE_LineSeparator LineSeparatorOption(const ParsedArgs& parsed) {
  const std::string name = parsed.Value("--line-sep").value_or("crlf");
  if (name == "crlf") return regex::mcls_CRLF;
  if (name == "lf") return regex::mcls_LF;
  throw EUsage(Format(msg::kBadLineSeparator, {name}));
}

// Where the matches of one file go: each is counted and, unless only counts are wanted, written out as it
// is found, so that memory does not grow with their number.
class MatchSink {
 public:
  // Writes the records of one file to session.out; shown_path is its name as the records show it, and
  // must outlive the sink.
  MatchSink(Session& session, RunProgress& progress, const std::string& shown_path, bool count_only,
            char record_end)
      : session_(session),
        progress_(progress),
        shown_path_(shown_path),
        count_only_(count_only),
        record_end_(record_end) {}

  // Takes the match [start, end) of the current piece's searched text (see StartPiece).
  void Take(std::size_t start, std::size_t end) {
    ++count_;
    if (count_only_) return;
    if (map_) std::tie(start, end) = map_->Map(start, end);
    if (count_ == 1) progress_.BeforeOutput();
    session_.out << shown_path_ << '\t' << (base_ + start) << '\t' << (base_ + end) << record_end_;
  }
  // Takes a match with its groups (offsets of the joined text, never mapped): the groups' offsets follow
  // the match's in the record, "-" for a group that took no part in it.
  void TakeWithGroups(const regex::TREGroupSpans& spans) {
    ++count_;
    if (count_only_) return;
    if (count_ == 1) progress_.BeforeOutput();
    session_.out << shown_path_;
    for (const auto& span : spans) {
      if (span) {
        session_.out << '\t' << (base_ + span->start) << '\t' << (base_ + span->end);
      } else {
        session_.out << "\t-\t-";
      }
    }
    session_.out << record_end_;
  }
  // Makes the offsets that follow relative to a piece that begins at base; with map, they are mapped to
  // the piece's stored bytes first.
  void StartPiece(std::size_t base, RawOffsetMap* map) {
    base_ = base;
    map_ = map;
  }
  // Returns the number of matches taken.
  std::uint64_t Count() const { return count_; }

 private:
  Session& session_;
  RunProgress& progress_;
  const std::string& shown_path_;
  bool count_only_;
  char record_end_;
  std::uint64_t count_ = 0;
  std::size_t base_ = 0;
  RawOffsetMap* map_ = nullptr;
};

// Hands every match in text, a piece of the joined text that is the last one when last is true, to sink:
// found with the regular expression of awk or, when plain is not empty, as the plain string plain.
void FindInText(std::string_view text, bool last, const regex::TAWKStr& awk, std::string_view plain,
                MatchSink& sink) {
  const auto take = [&sink](std::size_t start, std::size_t end) { sink.Take(start, end); };
  if (plain.empty() && awk.UseGroups()) {
    awk.ForEachMatchWithGroups(text, [&sink](const regex::TREGroupSpans& spans) { sink.TakeWithGroups(spans); },
                               !last);
  } else if (plain.empty()) {
    awk.ForEachMatch(text, take, !last);
  } else {
    ForEachPlain(text, plain, take);
  }
}

// Returns true when the open file is large enough to be searched piece by piece and line_bound tells
// that no match can span a line end.
bool GoesPiecewise(const platform::File& file, bool line_bound) {
  return line_bound && file.StatusAtOpen().size >= static_cast<std::int64_t>(batch::kPiecewiseBytes);
}

// Returns true when the open file holds a zero byte, reading it in pieces; leaves the position at the start.
bool HoldsZeroByte(platform::File& file) {
  std::string buffer(batch::kPieceBytes, '\0');
  bool found = false;
  for (std::int64_t offset = 0; !found;) {
    const std::size_t got = file.ReadAt(buffer.data(), buffer.size(), offset);
    if (got == 0) break;
    found = std::string_view(buffer.data(), got).find('\0') != std::string_view::npos;
    offset += static_cast<std::int64_t>(got);
  }
  file.Seek(0);
  return found;
}

// FindInText over the file read piece by piece: the same matches, at the same offsets of the joined text
// (or, with raw, of the stored bytes), without holding the file whole. Throws ZeroByteFound for a
// file that holds a zero byte.
void FindInPieces(platform::File& file, const regex::TAWKStr& awk, std::string_view plain, bool raw,
                  MatchSink& sink) {
  batch::PieceReader reader(file);
  std::string joined;
  std::size_t joined_base = 0;
  std::size_t stored_base = 0;
  for (bool last = false; !last;) {
    std::string_view piece;
    const batch::PieceEnd end = reader.Next(piece);
    if (end == batch::PieceEnd::kZeroByte) throw ZeroByteFound();
    last = end == batch::PieceEnd::kLast;
    std::string_view text = piece;
    if (!batch::IsCrLfText(piece)) {
      batch::JoinCrLfInto(piece, joined);
      text = joined;
    }
    // A piece ends just after a line end, so its lines map to its own bytes.
    std::optional<RawOffsetMap> map;
    if (raw && text.data() != piece.data()) map.emplace(piece);
    sink.StartPiece(raw ? stored_base : joined_base, map ? &*map : nullptr);
    FindInText(text, last, awk, plain, sink);
    joined_base += text.size();
    stored_base += piece.size();
  }
}

}  // namespace

int RunFind(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kFindOptions);
  if (parsed.help) {
    session.out << msg::kFindHelp;
    return kExitDone;
  }
  const bool use_regexp = parsed.Has("--regex");
  if (parsed.Has("--fuzzy") && !use_regexp) throw EUsage(Format(msg::kNeedsOption, {"--fuzzy", "--regex"}));
  CheckGroupsOption(parsed, use_regexp);
  // Groups are offsets in the joined text; the stored bytes' map walks whole matches only.
  if (parsed.Has("--groups") && parsed.Has("--raw")) {
    throw EUsage(Format(msg::kConflictingOptions, {"--groups", "--raw"}));
  }
  const regex::TMatchCORE_LineSeparator separator = LineSeparatorOption(parsed);
  const std::optional<std::string> pattern_file = parsed.Value("--pattern-file");
  std::span<const std::string> operands = parsed.operands;
  std::string_view typed_pattern;
  if (!pattern_file) {
    if (operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"PATTERN"}));
    typed_pattern = operands.front();
    operands = operands.subspan(1);
  }
  if (operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"PATH"}));
  const std::string pattern = ReadCp932Text(pattern_file, typed_pattern);

  const batch::FileList list =
      BuildFileList({operands.begin(), operands.end()}, parsed.Value("--ext").value_or(""), session.err);
  // The same checks, in the same order, as the replacement's input check makes.
  if (list.empty()) throw ERefused(batch::msg::kNoFiles);
  if (pattern.empty()) throw ERefused(batch::msg::kNoSearchText);

  regex::TAWKStr awk;
  awk.SetLineSeparator(separator);
  if (use_regexp) {
    RefuseInlineFlags(pattern);
    awk.SetUseFuzzyCharDic(parsed.Has("--fuzzy"));
    awk.SetUseGroups(parsed.Has("--groups"));
    awk.SetRegExp(pattern);
    for (const std::string& warning : PatternWarnings(pattern)) session.err << warning << '\n';
  }
  const bool raw = parsed.Has("--raw");
  const bool count_only = parsed.Has("--count");
  // NUL-terminated records carry names as they are; a line of output shows them quoted where needed.
  const bool null_ends = parsed.Has("--null") || parsed.Has("-0");
  const char record_end = null_ends ? '\0' : '\n';

  RunProgress progress(session);
  session.run_started = true;
  bool all_done = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& path = list[i];
    progress.Update(i, list.size(), path);
    platform::File file;
    try {
      // Read as the replacement loads a file: other readers allowed, writers refused.
      file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    } catch (const platform::EFOpenError& e) {
      progress.Finish();
      session.err << batch::EscapeControls(e.what()) << '\n';
      all_done = false;
      continue;
    }
    const std::string shown = null_ends ? path : batch::QuoteName(path);
    MatchSink sink(session, progress, shown, count_only, record_end);
    try {
      if (GoesPiecewise(file, use_regexp ? !awk.CanMatchLineBreak()
                                         : pattern.find_first_of("\r\n") == std::string::npos)) {
        // Matches are written as they are found: a file that turns out to hold a zero byte, which the
        // replacement passes over, must be known as such before the first of them.
        if (!count_only && HoldsZeroByte(file)) throw ZeroByteFound();
        FindInPieces(file, awk, use_regexp ? std::string_view() : std::string_view(pattern), raw, sink);
      } else {
        const batch::FileBytes bytes = batch::ReadWhole(file);
        const std::string_view stored = bytes.View();
        if (batch::DetectTextKind(stored) != batch::TextKind::kShiftJis) throw NotShiftJisText();
        if (stored.find('\0') != std::string_view::npos) throw ZeroByteFound();
        // A text whose lines all end with CR LF is searched as it was read: joining would copy it unchanged.
        std::string joined_copy;
        std::string_view joined = stored;
        std::optional<RawOffsetMap> map;
        if (!batch::IsCrLfText(stored)) {
          joined_copy = batch::JoinCrLf(stored);
          joined = joined_copy;
          if (raw) map.emplace(stored);
        }
        sink.StartPiece(0, map ? &*map : nullptr);
        FindInText(joined, true, awk, use_regexp ? std::string_view() : std::string_view(pattern), sink);
      }
    } catch (const ZeroByteFound&) {
      // Passed over as the replacement passes it over: named, and no failure.
      progress.Finish();
      session.err << Format(msg::kFindZeroByte, {batch::QuoteName(path)}) << '\n';
      continue;
    } catch (const NotShiftJisText&) {
      progress.Finish();
      session.err << Format(msg::kFindNotShiftJis, {batch::QuoteName(path)}) << '\n';
      continue;
    }
    file = platform::File();
    if (count_only) {
      progress.BeforeOutput();
      session.out << shown << '\t' << sink.Count() << record_end;
    }
  }
  progress.Finish();
  return all_done ? kExitDone : kExitFailed;
}

}  // namespace cli
