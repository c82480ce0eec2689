// `zorvan-batch replace`: the window's text replacement, plain or with the engine, with an optional dry run.
#include <algorithm>
#include <mutex>
#include <ostream>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/diff_lines.h"
#include "cli/inputs.h"
#include "cli/messages.h"
#include "cli/pattern_warnings.h"
#include "regex/regex.h"

namespace cli {

namespace {

constexpr OptionSpec kReplaceOptions[] = {
    {"--regex", false},        {"--fuzzy", false},         {"--backup", true},
    {"--no-backup", false},    {"--ext", true, true},      {"--dry-run", false},
    {"--pattern-file", true},  {"--replacement-file", true}, {"--null", false},
    {"-0", false},             {"--groups", false},        {"--exclude", true, true},
    {"--include-backups", false}, {"--changed-only", false}, {"--encoding", true},
    {"--diff", false},         {"--color", true},
};

// Returns a replacement template that writes text as it is: "&" and backslashes lose their meaning. A
// trail byte that equals a backslash is part of its character and stays single.
std::string LiteralTemplate(std::string_view text) {
  std::string templ;
  templ.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (regex::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      templ += c;
      templ += text[++i];
      continue;
    }
    if (c == '&' || c == '\\') templ += '\\';
    templ += c;
  }
  return templ;
}

// Returns the word of a dry run's record for what saving does to a file's bytes.
const char* NewBytesWord(batch::NewBytes new_bytes) {
  switch (new_bytes) {
    case batch::NewBytes::kReplaced:
      return "replaced";
    case batch::NewBytes::kLineEnds:
      return "line-ends";
    case batch::NewBytes::kSame:
      break;
  }
  return "same";
}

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
  const std::string encoding = parsed.Value("--encoding").value_or("sjis");
  if (encoding != "sjis" && encoding != "auto") throw EUsage(Format(msg::kBadEncoding, {encoding}));
  CheckGroupsOption(parsed, parsed.Has("--regex"));
  const bool diff = parsed.Has("--diff");
  if (parsed.Value("--color") && !diff) throw EUsage(Format(msg::kNeedsOption, {"--color", "--diff"}));
  const bool color = diff && ColorOption(parsed, session);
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
  options.changed_only = parsed.Has("--changed-only");
  options.utf8_through_cp932 = encoding == "auto";

  FileChoice choice = ChoiceOf(parsed);
  // The backups of earlier runs are no text to replace: replacing them would lose the old text they keep.
  if (!parsed.Has("--include-backups")) choice.backup_ext = options.backup_ext;
  bool path_missing = false;
  batch::FileList list = BuildFileList({operands.begin(), operands.end()}, choice, session.err, path_missing);
  RequirePassed(batch::CheckReplaceInput(list, options));
  bool awk_literal = false;
  if (parsed.Has("--fuzzy") && !options.use_regexp) {
    // Plain text that matches its variants too: the engine searches for it, taken literally.
    options.search = regex::QuoteMetaChars(options.search);
    options.replacement = LiteralTemplate(options.replacement);
    options.use_regexp = true;
    awk_literal = true;
  }

  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  if (options.use_regexp && awk_literal) {
    awk.SetUseFuzzyCharDic(true);
    awk.SetRegExp(options.search);
  } else if (options.use_regexp) {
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

  batch::UndoRecorder undo(batch::UndoOperation::kReplace);
  if (!options.dry_run) options.undo = &undo;
  const UndoAtEnd keep_undo(undo, session);
  RunProgress progress(session);
  // The diff walks each file's matches again, just before the file is written, with an engine of its own.
  regex::TAWKStr diff_awk;
  const MatchExpander expander(options.replacement, !options.use_regexp, awk.UseGroups());
  const batch::TextSearch diff_search{diff_awk, options.use_regexp ? std::string_view() : options.search};
  std::mutex diff_mutex;
  if (diff) {
    diff_awk.SetLineSeparator(regex::mcls_CRLF);
    if (options.use_regexp) {
      diff_awk.SetUseFuzzyCharDic(awk.UseFuzzyCharDic());
      diff_awk.SetUseGroups(awk.UseGroups());
      diff_awk.SetRegExp(options.search);
    }
    options.before_write = [&](const batch::FileAboutToChange& file) {
      const std::lock_guard<std::mutex> lock(diff_mutex);
      progress.BeforeOutput();
      DiffLines lines(session.out, batch::QuoteName(file.path), expander, color);
      if (file.by_pieces != nullptr) {
        batch::WalkMatches(*file.by_pieces, diff_search, true, true, false, lines);
      } else {
        batch::WalkText(file.stored, diff_search, lines);
      }
    };
  }
  session.run_started = true;
  const batch::ReplaceReport report = batch::ReplaceText(list, options, awk, progress.Callback());
  progress.Finish();

  if (options.dry_run) {
    // The counts come in the order of the walk, from the last entry up; they are shown in list order.
    // NUL-terminated records carry names as they are; a line of output shows them quoted where needed.
    const bool null_ends = parsed.Has("--null") || parsed.Has("-0");
    for (std::size_t i = report.counts.size(); i-- > 0;) {
      const auto& [path, count] = report.counts[i];
      session.out << (null_ends ? path : batch::QuoteName(path)) << '\t' << count << '\t'
                  << NewBytesWord(report.new_bytes[i]) << (null_ends ? '\0' : '\n');
    }
  }
  WriteSummary(session.out, report.summary);
  WriteFigures(session.out, report.figures, FiguresOf::kReplace, options.dry_run);
  // Files left alone on purpose are named in the summary, yet the run did what it was asked to.
  // A path that names nothing counts as a failure, after the others were done.
  return report.failed || path_missing ? kExitFailed : kExitDone;
}

}  // namespace cli
