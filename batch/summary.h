// Building blocks of the operations' summaries and of their walk over the list.
//
// A failure text lists one path per line (quoted where it holds control characters), each followed by CR LF,
// in the order in which the walk met the files. A summary is the operation's word followed by one block per
// non-empty failure text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "batch/operations.h"

namespace batch {

// Appends path, quoted as a line of output shows it (batch/shown_name.h), and CR LF to a failure text.
void NoteFile(std::string& failures, const std::string& path);

// Returns the number of files noted in a failure text.
std::size_t NotedFiles(const std::string& failures);

// Appends CR LF, CR LF, the failure text, line1 and, when line2 is given, CR LF and line2 to summary;
// does nothing when failures is empty.
void AppendBlock(std::string& summary, const std::string& failures, std::string_view line1,
                 std::string_view line2 = {});

// Tells progress (when it listens) that the walk has reached path after done of total entries.
void ReportProgress(const Progress& progress, std::size_t done, std::size_t total, const std::string& path);

}  // namespace batch
