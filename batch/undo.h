// Undoing a recorded run: every file the run changed gets back its old text, name or times, unless it was
// changed since (by anyone: its size, last-write time or content differ from what the run left). Those are
// named and left alone; the rest are restored. The undo is a run of its own, recorded like the others, so
// that it can be undone too.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "batch/operations.h"
#include "batch/undo_recorder.h"

namespace batch {

// A run that cannot be undone at all (none recorded, no such run, a damaged record); what() is the message.
// Nothing was touched.
class EUndoRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What an undo reports.
struct UndoReport : RunReport {
  std::uint64_t undone = 0;  // the number of the run undone
  UndoKept kept;             // the undo's own record
  std::size_t restored = 0;  // files given back their old state
  std::size_t failed = 0;    // files changed since, or that could not be restored
};

// Undoes the run numbered number (the latest run when none is given): its files in the reverse of the
// order in which the run changed them, each by the same safe replacement as a replacement writes with.
// Throws EUndoRefused before touching anything when the run is unknown or its record damaged.
UndoReport UndoRun(std::optional<std::uint64_t> number, const Progress& progress = {});

}  // namespace batch
