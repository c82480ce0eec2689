// The commands of zorvan-batch, and what they share: the streams, the console and the point at
// which a run starts touching files.
//
// A command throws for every error; cli::Run turns what it throws into a message and an exit status. What
// is thrown before `run_started` is set (usage, unconvertible texts, faulty patterns and templates, a failed
// input check, a cancelled wipe) has changed nothing.
#pragma once

#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "batch/operations.h"
#include "batch/undo_recorder.h"
#include "cli/arguments.h"
#include "cli/run.h"

namespace cli {

// An input that the run cannot start with (the window's input check, a refused question); what() is the
// message shown. Unlike EUsage it is not followed by the pointer to the help.
class ERefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One invocation's streams and state.
struct Session {
  std::ostream& out;         // summaries and results
  std::ostream& err;         // messages, the question of wipe and the progress line
  const Console& console;    // what the streams are attached to
  bool run_started = false;  // set just before the first file may be touched
};

// The commands; args are those after the command's name. Each returns the exit status of a run that ended.
int RunReplace(std::span<const std::string> args, Session& session);
int RunRename(std::span<const std::string> args, Session& session);
int RunTouch(std::span<const std::string> args, Session& session);
int RunWipe(std::span<const std::string> args, Session& session);
int RunFind(std::span<const std::string> args, Session& session);
int RunUndo(std::span<const std::string> args, Session& session);

// The progress line of one run, and the callback through which an operation feeds it.
class RunProgress {
 public:
  // Draws on the session's standard error when that is a terminal.
  explicit RunProgress(const Session& session);
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // The callback to hand to an operation.
  const batch::Progress& Callback() const { return progress_; }
  // Reports that `done` of `total` files are finished and `path` is next.
  void Update(std::size_t done, std::size_t total, const std::string& path) {
    line_.Update(done, total, path);
  }
  // Erases the line before the results are written.
  void Finish() { line_.Finish(); }
  // Erases the line before results are written part-way, when they go to the same screen.
  void BeforeOutput() {
    if (output_is_terminal_) line_.Finish();
  }

 private:
  bool output_is_terminal_;   // results go to the screen that shows the line
  ProgressLine line_;         // the line itself
  batch::Progress progress_;  // feeds line_
};

// Writes a summary with its CR LF line ends turned into "\n", followed by "\n".
void WriteSummary(std::ostream& out, std::string_view summary);
// What the third figure of a run counts.
enum class FiguresOf {
  kReplace,  // matches replaced
  kRename,   // files renamed
  kTouch,    // times set
  kWipe,     // files wiped
  kUndo,     // files restored
};
// Writes the line of figures that follows a summary, in the program's words; a dry run's line says that it
// counts what the run would do.
void WriteFigures(std::ostream& out, const batch::RunFigures& figures, FiguresOf what, bool dry_run);
// Returns true when output is to be coloured, by --color (auto when it is not given): auto colours it on a
// terminal unless NO_COLOR refuses colour. Throws EUsage for another value.
bool ColorOption(const ParsedArgs& parsed, const Session& session);
// Throws ERefused with the check's message unless it passed.
void RequirePassed(batch::ValidationFailure failure);
// Throws EUsage when --groups is given without --regex, or with --fuzzy, whose widened characters would be
// counted among the groups.
void CheckGroupsOption(const ParsedArgs& parsed, bool use_regexp);
// Warns on the session's error stream when a run's undo record could not be kept.
void ReportUndoKept(const batch::UndoKept& kept, Session& session);
// Keeps the undo record of a command's run once the run ends, also when a failure ends it, and warns then
// when it could not be kept.
class UndoAtEnd {
 public:
  UndoAtEnd(batch::UndoRecorder& recorder, Session& session) : recorder_(recorder), session_(session) {}
  UndoAtEnd(const UndoAtEnd&) = delete;
  UndoAtEnd& operator=(const UndoAtEnd&) = delete;
  ~UndoAtEnd() {
    try {
      ReportUndoKept(recorder_.Finish(), session_);
    } catch (const std::exception&) {
      // The run's own report matters more than its record.
    }
  }

 private:
  batch::UndoRecorder& recorder_;
  Session& session_;
};

// Returns the status of a run that ended with this report.
int StatusOf(const batch::RunReport& report);

}  // namespace cli
