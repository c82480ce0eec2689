// Helpers for running zorvan-batch in tests; see cli_test_util.h.
#include "tests/cli/cli_test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace clitest {

namespace fs = std::filesystem;

CliResult RunCli(const std::vector<std::string>& args, const cli::Console& console) {
  std::ostringstream out;
  std::ostringstream err;
  CliResult result;
  result.status = cli::Run(args, out, err, console);
  result.out = out.str();
  result.err = err.str();
  return result;
}

namespace {

// Returns the path of the built program.
std::string ProgramPath() {
  // ZORVAN_BUILD_DIR names the build that ctest runs; the path compiled in serves when it is not set.
  const char* build_dir = std::getenv("ZORVAN_BUILD_DIR");
  return build_dir != nullptr ? std::string(build_dir) + "/cli/zorvan-batch"
                              : std::string(ZORVAN_BATCH_PROGRAM);
}

}  // namespace

long PeakMemoryKb(const std::vector<std::string>& args, int* status) {
  const std::string program = ProgramPath();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &wait_status, 0, &usage) != pid || !WIFEXITED(wait_status)) {
    ADD_FAILURE() << "cannot run " << program;
    return -1;
  }
  if (status != nullptr) *status = WEXITSTATUS(wait_status);
  return usage.ru_maxrss;
}

CliResult RunProgram(const std::vector<std::string>& args, const std::string& input, const std::string& cwd,
                     long long memory_limit) {
  CliResult result;
  const std::string program = ProgramPath();
  // The streams go through files: no pipe can fill up, and none of them is a terminal.
  const testsupport::TempDir io;
  testsupport::WriteFile(io / "in", input);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string in_path = io / "in";
  const std::string out_path = io / "out";
  const std::string err_path = io / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (memory_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(memory_limit), static_cast<rlim_t>(memory_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) {
    ADD_FAILURE() << "cannot run " << program;
    return result;
  }
  result.status = WEXITSTATUS(wait_status);
  EXPECT_NE(result.status, 127) << "cannot execute " << program;
  result.out = testsupport::ReadFile(out_path);
  result.err = testsupport::ReadFile(err_path);
  return result;
}

namespace {

// Reads a whole file without moving its last-access time, so that taking a snapshot changes nothing.
std::string ReadQuietly(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  if (fd < 0) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  if (got < 0) throw std::runtime_error("cannot read " + path);
  return bytes;
}

}  // namespace

Snapshot TakeSnapshot(const std::string& folder) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    struct stat st {};
    if (stat(entry.path().c_str(), &st) != 0)
      throw std::runtime_error("cannot stat " + entry.path().string());
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    snapshot[fs::relative(entry.path(), folder).string()] =
        FileState{ReadQuietly(entry.path().string()), ns(st.st_mtim), ns(st.st_atim), ns(st.st_ctim)};
  }
  return snapshot;
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, state] : TakeSnapshot(folder)) names.push_back(name);
  return names;
}

void SetTimes(const std::string& path, std::int64_t modified_s, std::int64_t accessed_s) {
  const timespec times[2] = {{static_cast<time_t>(accessed_s), 0}, {static_cast<time_t>(modified_s), 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set times of " + path);
}

void MakeReadOnly(const std::string& path) {
  if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot chmod " + path);
}

}  // namespace clitest
