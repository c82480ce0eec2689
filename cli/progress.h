// The progress line that a long run draws on a terminal's standard error.
//
// Nothing is drawn during the first second of a run, so that quick runs leave no trace, and nothing at all
// when standard error is no terminal. Once shown, the line is redrawn in place (carriage return, erase to
// the end of the line) at most ten times a second and erased again when the run ends, or earlier when
// results are about to be written to the same terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

// Returns the current time of a steady clock; tests pass their own.
using ClockFunction = std::function<std::chrono::steady_clock::time_point()>;

class ProgressLine {
 public:
  // Starts the run's clock; with enabled false the object draws nothing. columns is the terminal's width.
  ProgressLine(std::ostream& err, bool enabled, int columns, ClockFunction clock = {});
  // Erases the line if it is shown.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Reports that `done` of `total` files are finished and `current` is the file being worked on.
  void Update(std::size_t done, std::size_t total, std::string_view current);
  // Erases the line if it is shown; further updates may draw it again.
  void Finish();
  // Returns whether the line is on the terminal now.
  bool Shown() const { return shown_; }

 private:
  std::ostream& err_;                                // where the line is drawn
  bool enabled_;                                     // false: nothing is ever drawn
  int columns_;                                      // the terminal's width
  ClockFunction clock_;                              // the time source
  std::chrono::steady_clock::time_point start_;      // when the run began
  std::chrono::steady_clock::time_point last_draw_;  // when the line was last drawn
  bool shown_ = false;                               // the line is on the terminal now
  bool drawn_ = false;                               // the line has been drawn at least once
};

// Returns text cut from the left, at a character boundary, so that it takes at most `columns` terminal
// columns; a cut text begins with "...". Characters from U+1100 on count as two columns.
std::string FitToColumns(std::string_view text, int columns);

}  // namespace cli
