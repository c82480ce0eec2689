// zorvan-batch as a function: the commands replace, rename, touch, wipe and find, run on the arguments of
// one command line, writing to the given streams and returning the exit status.
//
// Exit statuses: 0 every file was done; 1 a file failed (the summary names it, find could not read it) or
// the run was ended by a failure part-way; 2 nothing was touched because of a mistake found before the run
// (usage, texts that code page 932 cannot hold, a pattern or template the engine refuses, an empty list).
// Messages go to `err` exactly as the exceptions say them; summaries go to `out` with "\n" line ends.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/progress.h"

namespace cli {

// What the process is attached to; the defaults describe a run without any terminal.
struct Console {
  std::istream* input = nullptr;    // where the answer to the wipe question is read from
  bool input_is_terminal = false;   // a person can be asked (wipe asks instead of needing --yes)
  bool output_is_terminal = false;  // results share the screen with the progress line
  bool error_is_terminal = false;   // the progress line may be drawn on standard error
  int columns = 80;                 // the terminal's width, for the progress line
  bool color_refused = false;       // the user asked for no colour (NO_COLOR)
  ClockFunction clock;              // the steady clock; empty means the real one
};

// The exit statuses.
inline constexpr int kExitDone = 0;     // every file was done
inline constexpr int kExitFailed = 1;   // some file failed, or the run ended part-way
inline constexpr int kExitRefused = 2;  // nothing was touched

// Runs one command line; args are the arguments after the program's name. Never throws for anything that
// the user can cause; returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Console& console);
// The same without a terminal.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
