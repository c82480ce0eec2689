// `zorvan-batch find`: the matches that `replace` would replace, as lines for people, as offsets in the
// joined text or in the stored bytes, counted per file, or as the names of the files that hold any. No file
// is changed.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "batch/messages.h"
#include "batch/searched_text.h"
#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/found_lines.h"
#include "cli/inputs.h"
#include "cli/messages.h"
#include "cli/pattern_warnings.h"
#include "cli/raw_offsets.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "regex/regex.h"

namespace cli {

namespace {

constexpr OptionSpec kFindOptions[] = {
    {"--regex", false},         {"--fuzzy", false},         {"--raw", false},
    {"--line-sep", true},       {"--count", false},         {"--ext", true, true},
    {"--pattern-file", true},   {"--null", false},          {"-0", false},
    {"--groups", false},        {"--offsets", false},       {"--color", true},
    {"-l", false},              {"--files-with-matches", false}, {"--exclude", true, true},
    {"--include-backups", false}, {"--encoding", true},
};

// The extension of the backups that replace makes unless told otherwise; find takes no --backup.
constexpr char kDefaultBackupExt[] = "bak";

// What find writes for each file.
enum class FindOutput {
  kLines,    // the lines that hold matches, for people
  kOffsets,  // a record per match with its offsets
  kCount,    // the number of matches
  kNames,    // the name, when there is any match
};

// Returns the output that the options ask for; throws EUsage for two at once, and for --raw or --groups
// without --offsets.
FindOutput OutputOption(const ParsedArgs& parsed) {
  const char* chosen = nullptr;
  FindOutput output = FindOutput::kLines;
  const auto choose = [&](const char* option, FindOutput value) {
    if (chosen != nullptr) throw EUsage(Format(msg::kConflictingOptions, {chosen, option}));
    chosen = option;
    output = value;
  };
  if (parsed.Has("--offsets")) choose("--offsets", FindOutput::kOffsets);
  if (parsed.Has("--count")) choose("--count", FindOutput::kCount);
  if (parsed.Has("-l")) choose("-l", FindOutput::kNames);
  if (parsed.Has("--files-with-matches")) choose("--files-with-matches", FindOutput::kNames);
  for (const char* option : {"--raw", "--groups"}) {
    if (parsed.Has(option) && output != FindOutput::kOffsets) {
      throw EUsage(Format(msg::kNeedsOption, {option, "--offsets"}));
    }
  }
  return output;
}

// Returns true when --encoding auto asks for UTF-8 files to be searched through code page 932 (sjis, the
// default, leaves them out).
bool Utf8Option(const ParsedArgs& parsed) {
  const std::string value = parsed.Value("--encoding").value_or("sjis");
  if (value != "sjis" && value != "auto") throw EUsage(Format(msg::kBadEncoding, {value}));
  return value == "auto";
}

// Returns the line separator named by --line-sep (crlf when it is not given).
regex::TMatchCORE_LineSeparator LineSeparatorOption(const ParsedArgs& parsed) {
  const std::string name = parsed.Value("--line-sep").value_or("crlf");
  if (name == "crlf") return regex::mcls_CRLF;
  if (name == "lf") return regex::mcls_LF;
  throw EUsage(Format(msg::kBadLineSeparator, {name}));
}

// Where the matches of one file go when they are written out: each is written as it is found, so that
// memory does not grow with their number.
class MatchSink : public batch::MatchVisitor {
 public:
  // Writes the records of one file to session.out; shown_path is its name as the records show it, and
  // must outlive the sink. With raw, offsets are those of the stored bytes.
  MatchSink(Session& session, RunProgress& progress, const std::string& shown_path, bool raw, char record_end)
      : session_(session), progress_(progress), shown_path_(shown_path), raw_(raw), record_end_(record_end) {}

  void Piece(const batch::SearchedPiece& piece) override {
    base_ = raw_ ? piece.stored_base : piece.text_base;
    // A text converted from UTF-8 maps to the UTF-8 of its joined lines first. The piece's lines map to its
    // own bytes; a text searched as it was read needs no map.
    utf8_map_.reset();
    if (piece.converted) utf8_map_.emplace(piece.text, piece.stored);
    map_.reset();
    if (raw_ && (piece.converted || piece.text.data() != piece.stored.data())) map_.emplace(piece.stored);
  }
  void Match(std::size_t start, std::size_t end) override {
    ++count_;
    if (utf8_map_) {
      start = utf8_map_->Map(start);
      end = utf8_map_->Map(end);
    }
    if (map_) std::tie(start, end) = map_->Map(start, end);
    if (count_ == 1) progress_.BeforeOutput();
    session_.out << shown_path_ << '\t' << (base_ + start) << '\t' << (base_ + end) << record_end_;
  }
  // The groups' offsets (of the joined text, never mapped to the stored bytes) follow the match's in the
  // record, "-" for a group that took no part in it.
  void MatchWithGroups(const regex::TREGroupSpans& spans) override {
    ++count_;
    if (count_ == 1) progress_.BeforeOutput();
    // The groups lie inside the match, so their UTF-8 offsets are walked from its start.
    if (utf8_map_ && !spans.empty() && spans.front()) {
      utf8_map_->Map(spans.front()->start);
      utf8_map_->Anchor();
    }
    const auto mapped = [this](std::size_t offset) { return utf8_map_ ? utf8_map_->Map(offset) : offset; };
    session_.out << shown_path_;
    for (const auto& span : spans) {
      if (span) {
        session_.out << '\t' << (base_ + mapped(span->start)) << '\t' << (base_ + mapped(span->end));
      } else {
        session_.out << "\t-\t-";
      }
    }
    session_.out << record_end_;
  }

 private:
  Session& session_;
  RunProgress& progress_;
  const std::string& shown_path_;
  bool raw_;
  char record_end_;
  std::uint64_t count_ = 0;
  std::uint64_t base_ = 0;
  std::optional<Utf8OffsetMap> utf8_map_;
  std::optional<RawOffsetMap> map_;
};

// Returns the message that names a file passed over for how its walk ended.
std::string_view PassedOverMessage(batch::WalkEnd walked) {
  switch (walked) {
    case batch::WalkEnd::kHasZeroByte:
      return msg::kFindZeroByte;
    case batch::WalkEnd::kNotCp932:
      return msg::kFindNotCp932;
    case batch::WalkEnd::kNotShiftJis:
    case batch::WalkEnd::kSearched:
      break;
  }
  return msg::kFindNotShiftJis;
}

}  // namespace

int RunFind(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kFindOptions);
  if (parsed.help) {
    session.out << msg::kFindHelp;
    return kExitDone;
  }
  const bool use_regexp = parsed.Has("--regex");
  CheckGroupsOption(parsed, use_regexp);
  const FindOutput output = OutputOption(parsed);
  // Groups are offsets in the joined text; the stored bytes' map walks whole matches only.
  if (parsed.Has("--groups") && parsed.Has("--raw")) {
    throw EUsage(Format(msg::kConflictingOptions, {"--groups", "--raw"}));
  }
  const bool color = ColorOption(parsed, session);
  const bool utf8_through_cp932 = Utf8Option(parsed);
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

  FileChoice choice = ChoiceOf(parsed);
  // The files that replace would choose: the backups of its earlier runs are no text it replaces.
  if (!parsed.Has("--include-backups")) choice.backup_ext = kDefaultBackupExt;
  bool path_missing = false;
  const batch::FileList list =
      BuildFileList({operands.begin(), operands.end()}, choice, session.err, path_missing);
  // The same checks, in the same order, as the replacement's input check makes.
  if (list.empty()) throw ERefused(batch::msg::kNoFiles);
  if (pattern.empty()) throw ERefused(batch::msg::kNoSearchText);

  regex::TAWKStr awk;
  awk.SetLineSeparator(separator);
  // Plain text with --fuzzy matches its variants too, as the replacement finds them: the engine searches
  // for the text taken literally.
  const bool fuzzy_plain = parsed.Has("--fuzzy") && !use_regexp;
  if (fuzzy_plain) {
    awk.SetUseFuzzyCharDic(true);
    awk.SetRegExp(regex::QuoteMetaChars(pattern));
  } else if (use_regexp) {
    RefuseInlineFlags(pattern);
    awk.SetUseFuzzyCharDic(parsed.Has("--fuzzy"));
    awk.SetUseGroups(parsed.Has("--groups"));
    awk.SetRegExp(pattern);
    for (const std::string& warning : PatternWarnings(pattern)) session.err << warning << '\n';
  }
  const bool through_engine = use_regexp || fuzzy_plain;
  const batch::TextSearch search{awk, through_engine ? std::string_view() : std::string_view(pattern)};
  const bool stay_in_lines = batch::MatchesStayInLines(through_engine, pattern, awk);
  const bool raw = parsed.Has("--raw");
  const bool count_only = output == FindOutput::kCount || output == FindOutput::kNames;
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
    const bool by_pieces = batch::GoesByPieces(file.StatusAtOpen().size, stay_in_lines);
    batch::WalkEnd walked;
    regex::MatchCount count = 0;
    if (count_only) {
      // Counts and names are written at the end, when it is known whether the replacement passes the file
      // over; the matches themselves are only counted, and for a name only the first is needed.
      const batch::CountUpTo up_to =
          output == FindOutput::kNames ? batch::CountUpTo::kFirst : batch::CountUpTo::kAll;
      walked = batch::CountFileMatches(file, search, by_pieces, utf8_through_cp932, up_to, count);
    } else {
      MatchSink sink(session, progress, shown, raw, record_end);
      FoundLines lines(session.out, shown, LineStyle{color, null_ends},
                       [&progress] { progress.BeforeOutput(); });
      batch::MatchVisitor& visitor =
          output == FindOutput::kLines ? static_cast<batch::MatchVisitor&>(lines) : sink;
      // Matches are written as they are found: a file that the replacement passes over must be known as such
      // before the first of them.
      walked = batch::WalkMatches(file, search, by_pieces, true, utf8_through_cp932, visitor);
    }
    if (walked != batch::WalkEnd::kSearched) {
      // Passed over as the replacement passes it over: named, and no failure.
      progress.Finish();
      session.err << Format(PassedOverMessage(walked), {batch::QuoteName(path)}) << '\n';
      continue;
    }
    file = platform::File();
    if (output == FindOutput::kCount) {
      progress.BeforeOutput();
      session.out << shown << '\t' << count << record_end;
    } else if (output == FindOutput::kNames && count > 0) {
      progress.BeforeOutput();
      session.out << shown << record_end;
    }
  }
  progress.Finish();
  // A path that names nothing counts as a failure, after the others were searched.
  return all_done && !path_missing ? kExitDone : kExitFailed;
}

}  // namespace cli
