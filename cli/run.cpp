// Dispatching a command line to its command and turning what it throws into messages and statuses.
#include "cli/run.h"

#include <iostream>
#include <new>
#include <string_view>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "zorvan/version.h"

namespace cli {

namespace {

// A command's name and its function.
struct CommandEntry {
  std::string_view name;
  int (*run)(std::span<const std::string>, Session&);
};

constexpr CommandEntry kCommands[] = {
    {"replace", RunReplace}, {"rename", RunRename}, {"touch", RunTouch}, {"wipe", RunWipe}, {"find", RunFind},
    {"undo", RunUndo},
};

// Runs the command line; throws for every error.
int Dispatch(const std::vector<std::string>& args, Session& session) {
  if (args.empty()) throw EUsage(msg::kNoCommand);
  const std::string& name = args.front();
  if (name == "--help" || name == "-h") {
    session.out << msg::kProgramHelp;
    return kExitDone;
  }
  if (name == "--version") {
    session.out << Format(msg::kVersion, {zorvan::kVersion}) << '\n';
    return kExitDone;
  }
  for (const CommandEntry& command : kCommands) {
    if (command.name == name) return command.run(std::span(args).subspan(1), session);
  }
  throw EUsage(Format(msg::kUnknownCommand, {name}));
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Console& console) {
  Session session{out, err, console};
  try {
    return Dispatch(args, session);
  } catch (const EUsage& e) {
    err << batch::EscapeControls(e.what()) << '\n' << msg::kSeeHelp << '\n';
    return kExitRefused;
  } catch (const std::bad_alloc&) {
    err << msg::kOutOfMemory << '\n';
    return session.run_started ? kExitFailed : kExitRefused;
  } catch (const std::exception& e) {
    // The one report of the command line: the message as the exception gives it, with the control
    // characters of any name in it escaped.
    err << batch::EscapeControls(e.what()) << '\n';
    return session.run_started ? kExitFailed : kExitRefused;
  }
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(args, out, err, Console{});
}

}  // namespace cli
