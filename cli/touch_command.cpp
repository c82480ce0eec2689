// `zorvan-batch touch`: the window's time-stamp setting, with times given as local "YYYY-MM-DD HH:MM:SS".
#include <ostream>

#include "batch/messages.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"

namespace cli {

namespace {

constexpr OptionSpec kTouchOptions[] = {
    {"--created", true}, {"--modified", true}, {"--accessed", true}, {"--ext", true, true}, {"--exclude", true, true}};

// Returns the moment given for the option, or none.
std::optional<platform::LocalDateTime> TimeOption(const ParsedArgs& parsed, std::string_view name) {
  const std::optional<std::string> text = parsed.Value(name);
  if (!text) return std::nullopt;
  return ParseLocalTime(*text);
}

}  // namespace

int RunTouch(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kTouchOptions);
  if (parsed.help) {
    session.out << msg::kTouchHelp;
    return kExitDone;
  }
  batch::TimeOptions options;
  options.created = TimeOption(parsed, "--created");
  options.modified = TimeOption(parsed, "--modified");
  options.accessed = TimeOption(parsed, "--accessed");
  // Every file would fail to get a creation time where the system cannot set one; say so before the run.
  if (options.created && !platform::kCanSetCreationTime) throw ERefused(batch::msg::kCreationTimeUnsupported);
  if (parsed.operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"PATH"}));

  bool path_missing = false;
  batch::FileList list = BuildFileList(parsed.operands, ChoiceOf(parsed), session.err, path_missing);
  RequirePassed(batch::CheckTimeInput(list, options));

  batch::UndoRecorder undo(batch::UndoOperation::kTimeStamps);
  options.undo = &undo;
  const UndoAtEnd keep_undo(undo, session);
  RunProgress progress(session);
  session.run_started = true;
  const batch::RunReport report = batch::SetTimeStamps(list, options, progress.Callback());
  progress.Finish();
  WriteSummary(session.out, report.summary);
  WriteFigures(session.out, report.figures, FiguresOf::kTouch, options.dry_run);
  return path_missing ? kExitFailed : StatusOf(report);
}

}  // namespace cli
