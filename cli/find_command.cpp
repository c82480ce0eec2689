// `zorvan-batch find`: the matches that `replace` would replace, as offsets in the joined text or in the
// stored bytes, or counted per file. No file is changed.
#include <ostream>

#include "batch/disk_write.h"
#include "batch/line_text.h"
#include "batch/messages.h"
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
    const batch::FileBytes bytes = batch::ReadWhole(file);
    file = platform::File();
    const std::string_view stored = bytes.View();
    if (stored.find('\0') != std::string_view::npos) {
      progress.Finish();
      session.err << Format(msg::kFindZeroByte, {path}) << '\n';
      all_done = false;
      continue;
    }
    // A text whose lines all end with CR LF is searched as it was read: joining would copy it unchanged.
    std::string joined_copy;
    std::string_view joined = stored;
    if (!batch::IsCrLfText(stored)) {
      joined_copy = batch::JoinCrLf(stored);
      joined = joined_copy;
    }
    if (count_only && use_regexp) {
      const int count = awk.ForEachMatch(joined, [](std::size_t, std::size_t) {});
      progress.BeforeOutput();
      session.out << path << '\t' << count << '\n';
      continue;
    }
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    if (use_regexp) {
      awk.ForEachMatch(joined, [&](std::size_t start, std::size_t end) { matches.emplace_back(start, end); });
    } else {
      matches = FindPlain(joined, pattern);
    }
    if (count_only) {
      progress.BeforeOutput();
      session.out << path << '\t' << matches.size() << '\n';
      continue;
    }
    if (matches.empty()) continue;
    if (raw) {
      const RawOffsetMap map(stored);
      for (auto& match : matches) match = map.Map(match.first, match.second);
    }
    progress.BeforeOutput();
    for (const auto& [start, end] : matches) session.out << path << '\t' << start << '\t' << end << '\n';
  }
  progress.Finish();
  return all_done ? kExitDone : kExitFailed;
}

}  // namespace cli
