// What the commands share; see commands.h.
#include "cli/commands.h"

#include <ostream>
#include <string>

#include "cli/messages.h"

namespace cli {

// The callback captures this object's address and feeds line_ through it, so the object must
// outlive every operation that holds the callback; deleted copying keeps that address from going
// stale.
RunProgress::RunProgress(const Session& session)
    : output_is_terminal_(session.console.output_is_terminal),
      line_(session.err, session.console.error_is_terminal, session.console.columns, session.console.clock),
      progress_{[this](std::size_t done, std::size_t total, const std::string& path) {
        line_.Update(done, total, path);
      }} {}

// Only CR LF pairs are converted; a lone CR or LF passes through as it is. The closing newline is
// unconditional: "a\r\nb" becomes "a\nb\n", "a\r\n" ends with a blank line, and an empty summary
// gives just "\n".
void WriteSummary(std::ostream& out, std::string_view summary) {
  std::size_t pos = 0;
  while (pos < summary.size()) {
    const std::size_t brk = summary.find("\r\n", pos);
    if (brk == std::string_view::npos) {
      out << summary.substr(pos);
      break;
    }
    out << summary.substr(pos, brk - pos) << '\n';
    pos = brk + 2;
  }
  out << '\n';
}

void WriteFigures(std::ostream& out, const batch::RunFigures& figures, FiguresOf what, bool dry_run) {
  const char* done = msg::kFiguresReplaced;
  switch (what) {
    case FiguresOf::kReplace:
      break;
    case FiguresOf::kRename:
      done = msg::kFiguresRenamed;
      break;
    case FiguresOf::kTouch:
      done = msg::kFiguresTimesSet;
      break;
    case FiguresOf::kWipe:
      done = msg::kFiguresWiped;
      break;
    case FiguresOf::kUndo:
      done = msg::kFiguresRestored;
      break;
  }
  // The inner Format builds the phrase for the third figure first. The outer one does not rescan
  // inserted text, so the arguments must stay in the order of the line's %s marks.
  out << (dry_run ? msg::kFiguresDryRun : msg::kFigures)
      << Format(msg::kFiguresLine,
                {std::to_string(figures.written), std::to_string(figures.changed),
                 Format(done, {std::to_string(figures.done)}), std::to_string(figures.passed_over),
                 std::to_string(figures.failed)})
      << '\n';
}

bool ColorOption(const ParsedArgs& parsed, const Session& session) {
  // An absent option counts as "auto", but "--color=" yields an empty value and is refused below.
  const std::string value = parsed.Value("--color").value_or("auto");
  // An explicit "always" is decided before the console is consulted, so it overrides both a
  // redirected output and color_refused.
  if (value == "always") return true;
  if (value == "never") return false;
  if (value != "auto") throw EUsage(Format(msg::kBadColorOption, {value}));
  return session.console.output_is_terminal && !session.console.color_refused;
}

void RequirePassed(batch::ValidationFailure failure) {
  if (failure != batch::ValidationFailure::kNone) throw ERefused(batch::ValidationMessage(failure));
}

void CheckGroupsOption(const ParsedArgs& parsed, bool use_regexp) {
  if (!parsed.Has("--groups")) return;
  // With --fuzzy also present but no regex, this error is the one reported.
  if (!use_regexp) throw EUsage(Format(msg::kNeedsOption, {"--groups", "--regex"}));
  if (parsed.Has("--fuzzy")) throw EUsage(Format(msg::kConflictingOptions, {"--groups", "--fuzzy"}));
}

int StatusOf(const batch::RunReport& report) { return report.all_done ? kExitDone : kExitFailed; }

}  // namespace cli
