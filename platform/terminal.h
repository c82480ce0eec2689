// What the program's standard streams are attached to: whether a person sees them, and how wide the
// terminal is.
#pragma once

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

}  // namespace platform
