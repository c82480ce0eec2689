// `zorvan-batch rename`: the window's numbered renaming and extension change, with the numbering chosen by
// option and every clash found before the first copy.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"

namespace cli {

namespace {

constexpr OptionSpec kRenameOptions[] = {
    {"--prefix", true}, {"--new-ext", true}, {"--ext", true, true}, {"--exclude", true, true},         {"--start", true},
    {"--digits", true}, {"--order", true},   {"--keep-times", false}, {"--dry-run", false},
};

// Reads a whole decimal number of at most max_digits digits; returns nothing for any other text.
std::optional<std::uint64_t> ParseCount(const std::string& text, std::size_t max_digits) {
  if (text.empty() || text.size() > max_digits || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

batch::RenameOrder ParseOrder(const std::string& text) {
  if (text == "list") return batch::RenameOrder::kList;
  if (text == "natural") return batch::RenameOrder::kNatural;
  if (text == "name") return batch::RenameOrder::kName;
  if (text == "mtime") return batch::RenameOrder::kModified;
  throw EUsage(Format(msg::kBadOrder, {text}));
}

// One "OLD -> NEW" line; a name that could pass for more than one line or send control sequences is quoted.
std::string NameLine(const std::pair<std::string, std::string>& names) {
  return batch::QuoteName(names.first) + " -> " + batch::QuoteName(names.second) + "\n";
}

}  // namespace

int RunRename(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kRenameOptions);
  if (parsed.help) {
    session.out << msg::kRenameHelp;
    return kExitDone;
  }
  if (parsed.operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"PATH"}));

  batch::RenameOptions options;
  // Names are file-system text (UTF-8) and are used as given, like the window's name boxes.
  const std::optional<std::string> prefix = parsed.Value("--prefix");
  const std::optional<std::string> extension = parsed.Value("--new-ext");
  options.rename_file = prefix.has_value();
  options.prefix = prefix.value_or("");
  options.change_extension = extension.has_value();
  options.extension = extension.value_or("");
  options.dry_run = parsed.Has("--dry-run");
  options.keep_times = parsed.Has("--keep-times");
  // Eighteen digits keep every start and every number after it inside 64 bits.
  if (const auto start = parsed.Value("--start")) {
    const std::optional<std::uint64_t> number = ParseCount(*start, 18);
    if (!number) throw EUsage(Format(msg::kBadStart, {*start}));
    options.start = *number;
  }
  if (const auto digits = parsed.Value("--digits")) {
    // A width of one's own never cuts a number: the window's cut makes numbers repeat after 999.
    options.cut_to_digits = false;
    const std::optional<std::uint64_t> width = *digits == "auto" ? std::optional<std::uint64_t>(0) : ParseCount(*digits, 2);
    if (!width || (*width == 0 && *digits != "auto")) throw EUsage(Format(msg::kBadDigits, {*digits}));
    options.digits = *width;
  }
  if (const auto order = parsed.Value("--order")) options.order = ParseOrder(*order);

  bool path_missing = false;
  batch::FileList list = BuildFileList(parsed.operands, ChoiceOf(parsed), session.err, path_missing);
  RequirePassed(batch::CheckRenameInput(list, options));

  // Every name is worked out first: a run that would leave some files under their old names because their
  // new one is taken stops before its first copy, naming them all.
  const batch::RenamePlan plan = batch::PlanRename(list, options);
  if (options.dry_run) {
    for (const auto& names : plan.names) session.out << NameLine(names);
  } else if (!plan.clashes.empty()) {
    for (const auto& names : plan.clashes) session.err << NameLine(names);
    throw ERefused(msg::kRenameClashes);
  }

  batch::UndoRecorder undo(batch::UndoOperation::kRename);
  if (!options.dry_run) options.undo = &undo;
  const UndoAtEnd keep_undo(undo, session);
  RunProgress progress(session);
  session.run_started = true;
  const batch::RenameReport report = batch::RenameFiles(list, options, progress.Callback());
  progress.Finish();
  WriteSummary(session.out, report.summary);
  WriteFigures(session.out, report.figures, FiguresOf::kRename, options.dry_run);
  // A path that names nothing counts as a failure, after the others were done.
  return path_missing ? kExitFailed : StatusOf(report);
}

}  // namespace cli
