// Running zorvan-batch in tests: in-process through cli::Run, or as the built program, and snapshots of
// folders to show what a run changed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/run.h"

namespace clitest {

// What one run gave.
struct CliResult {
  int status = -1;  // exit status
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs cli::Run in-process with the given console (no terminal by default).
CliResult RunCli(const std::vector<std::string>& args, const cli::Console& console = {});

// Returns the line of figures that follows a summary, line end included: files written, files changed,
// the operation's own figure as worded ("置換 3 箇所"), files passed over, files failed; dry_run for the line
// of a dry run.
std::string Figures(int written, int changed, const std::string& done, int passed_over, int failed,
                    bool dry_run = false);

// Runs the built program ($ZORVAN_BUILD_DIR/cli/zorvan-batch, else the one built with the tests) with args,
// the given standard input (a file, so never a terminal), unless empty cwd as its current folder and, unless
// 0, at most memory_limit bytes of address space; fails the test when it cannot start.
CliResult RunProgram(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& cwd = "", long long memory_limit = 0);

// Runs the built program with args, its streams on /dev/null, and returns its peak resident memory in KiB
// (-1 when it cannot run); sets *status to its exit status when status is given.
long PeakMemoryKb(const std::vector<std::string>& args, int* status = nullptr);

// One file as a snapshot keeps it.
struct FileState {
  std::string bytes;             // the whole content
  std::int64_t modified_ns = 0;  // last write
  std::int64_t accessed_ns = 0;  // last access (0 under Wine, which moves it on every open)
  std::int64_t changed_ns = 0;   // last status change (any write, rename or time change moves it)

  friend bool operator==(const FileState&, const FileState&) = default;
};

// Every file below folder by its path relative to folder.
using Snapshot = std::map<std::string, FileState>;

// Returns the files below folder with their bytes and times.
Snapshot TakeSnapshot(const std::string& folder);

// Returns the names of the files below folder relative to it, sorted.
std::vector<std::string> FileNames(const std::string& folder);

// Sets the last-write and last-access times of path (seconds since 1970, UTC); throws on failure.
void SetTimes(const std::string& path, std::int64_t modified_s, std::int64_t accessed_s);

// Makes path read-only (no write bit for anyone); throws on failure.
void MakeReadOnly(const std::string& path);

}  // namespace clitest
