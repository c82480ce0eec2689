// Work run in a forked child: so that it can be given a file-size limit or an unprivileged user, be killed
// at a chosen moment, or hang without taking the test with it; and the checks on a folder that those runs
// leave behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace robustness {

// How a child ended.
struct ChildResult {
  bool exited = false;     // it ended by exit
  int exit_code = -1;      // its exit status when it exited: 0 after work returned, 3 after an exception
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // it was killed for running past the time allowed
  std::string output;      // what work returned, or the what() of the exception that ended it
  long max_rss_kb = 0;     // its peak resident memory
};

// Runs work in a forked child and waits for it at most timeout; work's result (or the message of an
// exception it throws) comes back as output. The child ends with _exit, so it runs no exit handlers.
ChildResult RunInChild(const std::function<std::string()>& work, std::chrono::milliseconds timeout);

// Starts work in a forked child that exits with status 0 after it (3 after an exception); returns its id.
pid_t StartChild(const std::function<void()>& work);

// Kills a child started by StartChild with SIGKILL and reaps it; returns how it ended (it may have
// finished before the signal came).
ChildResult KillChild(pid_t pid);

// Waits for a child started by StartChild and returns how it ended.
ChildResult WaitChild(pid_t pid);

// When the process runs as root, hands every entry under folder (folder included) to the unprivileged
// user that DropRoot switches to, so that such a child may work there; does nothing otherwise.
void HandTreeToUnprivileged(const std::string& folder);

// In a child: when it runs as root, switches for good to the user "nobody", for whom permission bits bind;
// throws std::runtime_error when the switch fails.
void DropRoot();

// Limits the size of every file the calling process writes to bytes; writes beyond it fail with EFBIG
// (SIGXFSZ is ignored).
void LimitFileSize(long long bytes);

// Returns the names of the hidden working files that writes may leave in folder (".zorvan-" names).
std::vector<std::string> WorkingFilesIn(const std::string& folder);

}  // namespace robustness
