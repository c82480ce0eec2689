// `zorvan-batch find`: the matches that `replace` would replace, as offsets in the joined text or in the
// stored bytes, or counted per file. No file is changed.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "batch/disk_write.h"
#include "batch/line_text.h"
#include "batch/messages.h"
#include "batch/piece_reader.h"
#include "batch/text_kind.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"
#include "cli/plain_search.h"
#include "cli/raw_offsets.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "regex/regex.h"

namespace cli {

namespace {

// Thrown when a file read whole turns out to be UTF-8 or UTF-16 text, which the replacement leaves alone.
struct NotShiftJisText {};

constexpr OptionSpec kFindOptions[] = {{"--regex", false},      {"--fuzzy", false}, {"--raw", false},
                                       {"--line-sep", true},    {"--count", false}, {"--ext", true},
                                       {"--pattern-file", true}};

// Returns the line separator named by --line-sep (crlf when it is not given).
regex::TMatchCORE_LineSeparator LineSeparatorOption(const ParsedArgs& parsed) {
  const std::string name = parsed.Value("--line-sep").value_or("crlf");
  if (name == "crlf") return regex::mcls_CRLF;
  if (name == "lf") return regex::mcls_LF;
  throw EUsage(Format(msg::kBadLineSeparator, {name}));
}

// Finds the matches in text, a piece of the joined text that begins at offset base and is the last one
// when last is true, with the regular expression of awk or, when plain is not empty, as the plain string
// plain; adds their number to count and, when keep is true, appends their offsets to matches.
void FindInText(std::string_view text, std::size_t base, bool last, const regex::TAWKStr& awk,
                std::string_view plain, bool keep, std::vector<std::pair<std::size_t, std::size_t>>& matches,
                int& count) {
  if (plain.empty()) {
    count += awk.ForEachMatch(
        text,
        [&](std::size_t start, std::size_t end) {
          if (keep) matches.emplace_back(base + start, base + end);
        },
        !last);
    return;
  }
  const auto found = FindPlain(text, plain);
  count += static_cast<int>(found.size());
  if (keep) {
    for (const auto& [start, end] : found) matches.emplace_back(base + start, base + end);
  }
}

// Returns true when the open file is large enough to be searched piece by piece and line_bound tells
// that no match can span a line end.
bool GoesPiecewise(const platform::File& file, bool line_bound) {
  return line_bound && file.StatusAtOpen().size >= static_cast<std::int64_t>(batch::kPiecewiseBytes);
}

// FindInText over the file read piece by piece: the same matches, at the same offsets of the joined text,
// without holding the file whole. Throws batch::ZeroByteFound for a file that holds a zero byte.
void FindInPieces(platform::File& file, const regex::TAWKStr& awk, std::string_view plain, bool keep,
                  std::vector<std::pair<std::size_t, std::size_t>>& matches, int& count) {
  batch::PieceReader reader(file);
  std::string joined;
  std::size_t base = 0;
  for (bool last = false; !last;) {
    const std::string_view piece = reader.Next(last);
    std::string_view text = piece;
    if (!batch::IsCrLfText(piece)) {
      batch::JoinCrLfInto(piece, joined);
      text = joined;
    }
    FindInText(text, base, last, awk, plain, keep, matches, count);
    base += text.size();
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
      BuildFileList({operands.begin(), operands.end()}, parsed.Value("--ext").value_or(""));
  // The same checks, in the same order, as the replacement's input check makes.
  if (list.empty()) throw ERefused(batch::msg::kNoFiles);
  if (pattern.empty()) throw ERefused(batch::msg::kNoSearchText);

  regex::TAWKStr awk;
  awk.SetLineSeparator(separator);
  if (use_regexp) {
    awk.SetUseFuzzyCharDic(parsed.Has("--fuzzy"));
    awk.SetRegExp(pattern);
  }
  const bool raw = parsed.Has("--raw");
  const bool count_only = parsed.Has("--count");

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
      session.err << e.what() << '\n';
      all_done = false;
      continue;
    }
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    int count = 0;
    try {
      if (!raw && GoesPiecewise(file, use_regexp ? !awk.CanMatchLineBreak()
                                                 : pattern.find_first_of("\r\n") == std::string::npos)) {
        FindInPieces(file, awk, use_regexp ? std::string_view() : std::string_view(pattern), !count_only,
                     matches, count);
      } else {
        const batch::FileBytes bytes = batch::ReadWhole(file);
        const std::string_view stored = bytes.View();
        if (batch::DetectTextKind(stored) != batch::TextKind::kShiftJis) throw NotShiftJisText();
        if (stored.find('\0') != std::string_view::npos) throw batch::ZeroByteFound();
        // A text whose lines all end with CR LF is searched as it was read: joining would copy it unchanged.
        std::string joined_copy;
        std::string_view joined = stored;
        if (!batch::IsCrLfText(stored)) {
          joined_copy = batch::JoinCrLf(stored);
          joined = joined_copy;
        }
        FindInText(joined, 0, true, awk, use_regexp ? std::string_view() : std::string_view(pattern),
                   !count_only, matches, count);
        if (raw) {
          const RawOffsetMap map(stored);
          for (auto& match : matches) match = map.Map(match.first, match.second);
        }
      }
    } catch (const batch::ZeroByteFound&) {
      // Passed over as the replacement passes it over: named, and no failure.
      progress.Finish();
      session.err << Format(msg::kFindZeroByte, {path}) << '\n';
      continue;
    } catch (const NotShiftJisText&) {
      progress.Finish();
      session.err << Format(msg::kFindNotShiftJis, {path}) << '\n';
      continue;
    }
    file = platform::File();
    if (count_only) {
      progress.BeforeOutput();
      session.out << path << '\t' << count << '\n';
      continue;
    }
    if (matches.empty()) continue;
    progress.BeforeOutput();
    for (const auto& [start, end] : matches) session.out << path << '\t' << start << '\t' << end << '\n';
  }
  progress.Finish();
  return all_done ? kExitDone : kExitFailed;
}

}  // namespace cli
