// What the program's standard streams are attached to: whether a person sees them, and how wide the
// terminal is.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The three standard streams.
enum class StandardStream {
  kInput,   // standard input
  kOutput,  // standard output
  kError,   // standard error
};

// Returns true when the stream is attached to a terminal.
bool IsTerminal(StandardStream stream);

// Returns the width in columns of the terminal that the stream is attached to; 0 when it is no terminal or
// the width cannot be learnt.
int TerminalColumns(StandardStream stream);

// Returns true when the user has asked programs not to colour their output (NO_COLOR set and not empty).
bool ColorRefused();

// Returns the program's arguments, its own name left out, as UTF-8: on Windows read from the wide command
// line (the narrow argv holds them in the ANSI code page, which may lack their characters); elsewhere argv
// as it is.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes std::cout and std::cerr pass the program's UTF-8 text on exactly: on Windows bytes unchanged (no
// LF made CR LF) when a stream is redirected, and the text as characters (WriteConsoleW) on a console.
// Call once, before anything is written.
void PrepareStandardStreams();

}  // namespace platform
