// `zorvan-batch replace`: the window's text replacement, plain or with the engine, with an optional dry run.
#include <algorithm>
#include <ostream>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"
#include "cli/pattern_warnings.h"
#include "regex/regex.h"

namespace cli {

namespace {

constexpr OptionSpec kReplaceOptions[] = {
    {"--regex", false}, {"--fuzzy", false},   {"--backup", true},       {"--no-backup", false},
    {"--ext", true},    {"--dry-run", false}, {"--pattern-file", true}, {"--replacement-file", true},
    {"--null", false},  {"-0", false},        {"--groups", false},
};

}  // namespace

int RunReplace(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kReplaceOptions);
  if (parsed.help) {
    session.out << msg::kReplaceHelp;
    return kExitDone;
  }
  if (parsed.Value("--backup") && parsed.Has("--no-backup")) {
    throw EUsage(Format(msg::kConflictingOptions, {"--backup", "--no-backup"}));
  }
  if (parsed.Has("--fuzzy") && !parsed.Has("--regex")) {
    throw EUsage(Format(msg::kNeedsOption, {"--fuzzy", "--regex"}));
  }
  CheckGroupsOption(parsed, parsed.Has("--regex"));
  const std::optional<std::string> pattern_file = parsed.Value("--pattern-file");
  const std::optional<std::string> replacement_file = parsed.Value("--replacement-file");
  std::span<const std::string> operands = parsed.operands;
  // SEARCH and REPLACEMENT stand first unless a file gives them.
  std::string_view typed_search;
  std::string_view typed_replacement;
  if (!pattern_file) {
    if (operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"SEARCH"}));
    typed_search = operands.front();
    operands = operands.subspan(1);
  }
  if (!replacement_file) {
    if (operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"REPLACEMENT"}));
    typed_replacement = operands.front();
    operands = operands.subspan(1);
  }
  if (operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"PATH"}));

  batch::ReplaceOptions options;
  options.search = ReadCp932Text(pattern_file, typed_search);
  options.replacement = ReadCp932Text(replacement_file, typed_replacement);
  options.use_regexp = parsed.Has("--regex");
  options.backup = !parsed.Has("--no-backup");
  options.backup_ext = parsed.Value("--backup").value_or("bak");
  options.dry_run = parsed.Has("--dry-run");

  batch::FileList list =
      BuildFileList({operands.begin(), operands.end()}, parsed.Value("--ext").value_or(""), session.err);
  RequirePassed(batch::CheckReplaceInput(list, options));

  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  if (options.use_regexp) {
    // A pattern or template that the engine refuses is found here, before any file is touched: the
    // template is expanded once for an empty match, which meets every escape it holds.
    RefuseInlineFlags(options.search);
    awk.SetUseFuzzyCharDic(parsed.Has("--fuzzy"));
    awk.SetUseGroups(parsed.Has("--groups"));
    awk.SetRegExp(options.search);
    awk.CheckTemplate(options.replacement);
    // Escapes that mean something else in other tools are pointed out; the run goes on as asked.
    for (const std::string& warning : PatternWarnings(options.search)) session.err << warning << '\n';
    if (!awk.UseGroups()) {
      for (const std::string& warning : TemplateWarnings(options.replacement)) session.err << warning << '\n';
    }
  }

  RunProgress progress(session);
  session.run_started = true;
  const batch::ReplaceReport report = batch::ReplaceText(list, options, awk, progress.Callback());
  progress.Finish();

  if (options.dry_run) {
    // The counts come in the order of the walk, from the last entry up; they are shown in list order.
    // NUL-terminated records carry names as they are; a line of output shows them quoted where needed.
    const bool null_ends = parsed.Has("--null") || parsed.Has("-0");
    for (auto it = report.counts.rbegin(); it != report.counts.rend(); ++it) {
      session.out << (null_ends ? it->first : batch::QuoteName(it->first)) << '\t' << it->second
                  << (null_ends ? '\0' : '\n');
    }
  }
  WriteSummary(session.out, report.summary);
  // Files left alone on purpose are named in the summary, yet the run did what it was asked to.
  return report.failed ? kExitFailed : kExitDone;
}

}  // namespace cli
