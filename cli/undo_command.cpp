// `zorvan-batch undo`: lists the recorded runs, or undoes one (the latest by default).
#include <cstdio>
#include <ostream>
#include <string>

#include "batch/messages.h"
#include "batch/undo.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "platform/file_time.h"

namespace cli {

namespace {

// Lists the recorded runs or undoes one of them, depending on the arguments. RunUndo settles every
// usage error first, then either hands over to ListRuns, which only reads the records, or passes
// an optional run number to batch::UndoRun and prints its report. The session's run_started flag
// is raised around that call, because Run in cli/run.cpp picks the exit status of an escaping
// exception by it.
constexpr OptionSpec kUndoOptions[] = {{"--list", false}};

// Returns the command's name for a recorded operation.
const char* OperationName(batch::UndoOperation operation) {
  switch (operation) {
    case batch::UndoOperation::kReplace:
      return "replace";
    case batch::UndoOperation::kRename:
      return "rename";
    case batch::UndoOperation::kTimeStamps:
      return "touch";
    case batch::UndoOperation::kRestore:
      return "undo";
  }
  return "?";
}

// Returns text padded with spaces to width bytes (the texts padded are ASCII).
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Returns a UTC file time as local "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(std::int64_t ns) {
  const std::optional<platform::LocalDateTime> local = platform::UtcToLocal(ns);
  // A time that has no local form shows as "-", so the rest of the row is still printed.
  if (!local) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local->year, local->month, local->day,
                local->hour, local->minute, local->second);
  return text;
}

// Writes the recorded runs, newest first.
void ListRuns(Session& session) {
  const std::vector<batch::UndoRecord> records = batch::ListUndoRecords();
  if (records.empty()) {
    session.out << batch::msg::kUndoNothing << '\n';
    return;
  }
  session.out << msg::kUndoListHeading << '\n';
  for (const batch::UndoRecord& record : records) {
    session.out << Padded(std::to_string(record.number), 6);
    // A damaged record keeps its row and number, but its time, operation and entries are not read.
    if (record.damaged) {
      session.out << msg::kUndoListDamaged << '\n';
      continue;
    }
    // The name is padded to 9 bytes, so "replace" is followed by two spaces and the counts line
    // up.
    session.out << LocalTimeText(record.time_ns) << "  " << Padded(OperationName(record.operation), 9)
                << record.entries.size() << '\n';
  }
}

// Reads RUN: a whole decimal number.
std::uint64_t ParseRun(const std::string& text) {
  // Ten digits give at most 9999999999, which fits 64 bits, so std::stoull cannot overflow. The
  // digit check also refuses signs and blanks, which std::stoull would accept.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw EUsage(Format(msg::kBadRun, {text}));
  }
  return std::stoull(text);
}

}  // namespace

void ReportUndoKept(const batch::UndoKept& kept, Session& session) {
  if (kept.too_large) session.err << msg::kUndoTooLarge << '\n';
  if (kept.failed) session.err << msg::kUndoNotKept << '\n';
}

int RunUndo(std::span<const std::string> args, Session& session) {
  const ParsedArgs parsed = ParseArgs(args, kUndoOptions);
  if (parsed.help) {
    session.out << msg::kUndoHelp;
    return kExitDone;
  }
  if (parsed.operands.size() > 1) throw EUsage(Format(msg::kUnexpectedArgument, {parsed.operands[1]}));
  if (parsed.Has("--list")) {
    if (!parsed.operands.empty()) throw EUsage(Format(msg::kUnexpectedArgument, {parsed.operands[0]}));
    ListRuns(session);
    return kExitDone;
  }
  // Stays empty when no RUN is given, which is how UndoRun is asked for the latest run.
  std::optional<std::uint64_t> number;
  if (!parsed.operands.empty()) number = ParseRun(parsed.operands[0]);

  RunProgress progress(session);
  batch::UndoReport report;
  try {
    // Set before the call so that a failure part-way exits with kExitFailed; the handler below
    // takes it back, so a refusal exits with kExitRefused.
    session.run_started = true;
    report = batch::UndoRun(number, progress.Callback());
  } catch (const batch::EUndoRefused&) {
    // Refused before any file was touched.
    session.run_started = false;
    progress.Finish();
    throw;
  }
  progress.Finish();
  WriteSummary(session.out, report.summary);
  WriteFigures(session.out, report.figures, FiguresOf::kUndo, false);
  ReportUndoKept(report.kept, session);
  return StatusOf(report);
}

}  // namespace cli
