// `zorvan-batch rename`: the window's numbered renaming and extension change.
#include <ostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/messages.h"

namespace cli {

namespace {

constexpr OptionSpec kRenameOptions[] = {{"--prefix", true}, {"--new-ext", true}, {"--ext", true}};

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

  batch::FileList list = BuildFileList(parsed.operands, parsed.Value("--ext").value_or(""));
  RequirePassed(batch::CheckRenameInput(list, options));

  RunProgress progress(session);
  session.run_started = true;
  const batch::RenameReport report = batch::RenameFiles(list, options, progress.Callback());
  progress.Finish();
  WriteSummary(session.out, report.summary);
  return StatusOf(report);
}

}  // namespace cli
