// Forked children for the robustness tests; see child_process.h.
#include "tests/robustness/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace robustness {

namespace {

// The user and group "nobody" of Debian.
constexpr uid_t kUnprivileged = 65534;

// Writes all of bytes to fd, giving up on an error.
void WriteAllTo(int fd, const std::string& bytes) {
  // write may take fewer bytes than offered, as a pipe with little room does, so done tracks where
  // the next call continues.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

// Fills result from a wait status and the child's resource use.
void Describe(ChildResult& result, int status, const struct rusage& usage) {
  result.exited = WIFEXITED(status);
  // -1 marks a child that did not exit by itself; signal then holds what killed it, and is 0 after
  // a normal exit.
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.max_rss_kb = usage.ru_maxrss;
}

// Reaps pid, waiting for it; returns how it ended.
ChildResult Reap(pid_t pid) {
  ChildResult result;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the resource use of this one child along with its status. A signal arriving during
  // the wait only repeats the call.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  Describe(result, status, usage);
  return result;
}

}  // namespace

// The work runs in a forked copy, so changes it makes to memory are lost to the caller; only the
// returned string comes back, through the pipe. An exception derived from std::exception sends its
// message instead and gives exit code 3.
ChildResult RunInChild(const std::function<std::string()>& work, std::chrono::milliseconds timeout) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(pipe_fds[0]);
    int code = 0;
    std::string output;
    try {
      output = work();
    } catch (const std::exception& e) {
      output = e.what();
      code = 3;
    }
    WriteAllTo(pipe_fds[1], output);
    // _exit skips exit handlers and the flushing of stdio buffers, which the child inherited from
    // the test program and would otherwise run or write a second time.
    _exit(code);
  }
  // While the parent held this write end open, read would never report the end of the output and
  // each run would last until the timeout.
  close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  ChildResult result;
  std::string output;
  char buffer[4096];
  // The output is drained before the child is reaped. Waiting first could block both sides once
  // the output exceeds what the pipe holds.
  for (;;) {
    // Recomputed in every round from a fixed deadline, so neither signals nor a steady trickle of
    // output extend the time allowed.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    struct pollfd p {
      pipe_fds[0], POLLIN, 0
    };
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  // Reap returns a fresh result, so the flag is kept aside and put back afterwards.
  const bool timed_out = result.timed_out;
  result = Reap(pid);
  result.timed_out = timed_out;
  result.output = std::move(output);
  return result;
}

// The caller has to pass the pid to KillChild or WaitChild, or the ended child stays behind as a
// zombie.
pid_t StartChild(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int code = 0;
    try {
      work();
    } catch (const std::exception&) {
      code = 3;
    }
    _exit(code);
  }
  return pid;
}

ChildResult KillChild(pid_t pid) {
  // A child that has already ended keeps its pid until it is reaped, so the signal hits no other
  // process and the result shows how the child really ended.
  kill(pid, SIGKILL);
  return Reap(pid);
}

ChildResult WaitChild(pid_t pid) { return Reap(pid); }

// Has to run before DropRoot, since changing owners needs root. lchown changes a link itself and
// not its target.
void HandTreeToUnprivileged(const std::string& folder) {
  if (geteuid() != 0) return;
  if (lchown(folder.c_str(), kUnprivileged, kUnprivileged) != 0) throw std::runtime_error("chown failed");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (lchown(entry.path().c_str(), kUnprivileged, kUnprivileged) != 0) {
      throw std::runtime_error("chown failed");
    }
  }
}

void DropRoot() {
  if (geteuid() != 0) return;
  // The user id goes last, because without root the process could no longer change its groups.
  // Setting the real, effective and saved ids leaves no way back.
  if (setgroups(0, nullptr) != 0 || setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
      setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0) {
    throw std::runtime_error("cannot leave root");
  }
}

void LimitFileSize(long long bytes) {
  // With the signal ignored, a write beyond the limit fails with EFBIG instead of killing the
  // process.
  signal(SIGXFSZ, SIG_IGN);
  const struct rlimit limit { static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes) };
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

std::vector<std::string> WorkingFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // rfind with start 0 can match only at the beginning, so this tests for a prefix.
    if (name.rfind(".zorvan-", 0) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

}  // namespace robustness
