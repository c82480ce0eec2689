// `zorvan-batch wipe`: the window's overwrite-and-delete, after the same question or with --yes.
#include <istream>
#include <ostream>

#include "batch/messages.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"

namespace cli {

namespace {

constexpr OptionSpec kWipeOptions[] = {{"--yes", false}, {"--ext", true, true}, {"--exclude", true, true}};

// Asks the question on the terminal; returns true only for the answer y (or yes, in any letter case).
bool Confirm(Session& session) {
  session.err << batch::msg::kConfirmWipe << msg::kWipeAnswerHint << std::flush;
  std::string answer;
  if (session.console.input == nullptr || !std::getline(*session.console.input, answer)) {
    session.err << '\n';
    return false;
  }
  std::string lower(TrimBlanks(answer));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return lower == "y" || lower == "yes";
}

}  // namespace

int RunWipe(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kWipeOptions);
  if (parsed.help) {
    session.out << msg::kWipeHelp;
    return kExitDone;
  }
  if (parsed.operands.empty()) throw EUsage(Format(msg::kMissingArgument, {"PATH"}));
  const bool confirmed = parsed.Has("--yes");
  // Nobody can answer without a terminal: a script must say --yes, or nothing is deleted.
  if (!confirmed && !session.console.input_is_terminal) throw EUsage(msg::kWipeNeedsYes);

  bool path_missing = false;
  batch::FileList list = BuildFileList(parsed.operands, ChoiceOf(parsed), session.err, path_missing);
  RequirePassed(batch::CheckWipeInput(list));
  if (!confirmed && !Confirm(session)) throw ERefused(msg::kWipeCancelled);

  RunProgress progress(session);
  session.run_started = true;
  const batch::RunReport report = batch::WipeFiles(list, {}, progress.Callback());
  progress.Finish();
  WriteSummary(session.out, report.summary);
  WriteFigures(session.out, report.figures, FiguresOf::kWipe, false);
  return path_missing ? kExitFailed : StatusOf(report);
}

}  // namespace cli
