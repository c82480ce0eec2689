// Helpers for running zorvan-batch in tests; see cli_test_util.h.
#include "tests/cli/cli_test_util.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace clitest {

namespace fs = std::filesystem;

std::string Figures(int written, int changed, const std::string& done, int passed_over, int failed,
                    bool dry_run) {
  return std::string(dry_run ? "集計（--dry-run: 実行した場合）: " : "集計: ") + "書き込み " +
         std::to_string(written) + " ファイル、変更 " + std::to_string(changed) + " ファイル、" + done +
         "、対象外 " + std::to_string(passed_over) + " ファイル、失敗 " + std::to_string(failed) + " ファイル\n";
}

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
#ifdef _WIN32
  constexpr char kProgram[] = "/cli/zorvan-batch.exe";
#else
  constexpr char kProgram[] = "/cli/zorvan-batch";
#endif
  return build_dir != nullptr ? std::string(build_dir) + kProgram : std::string(ZORVAN_BATCH_PROGRAM);
}

// Returns a UTF-8 path as the library's path type.
[[maybe_unused]] fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

}  // namespace

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, state] : TakeSnapshot(folder)) names.push_back(name);
  return names;
}

void MakeReadOnly(const std::string& path) {
  try {
    testsupport::SetReadOnly(path);
  } catch (const std::exception&) {
    throw std::runtime_error("cannot make " + path + " read-only");
  }
}

#ifdef _WIN32

namespace {

// Returns utf8 as UTF-16.
std::wstring Widen(const std::string& utf8) { return PathOf(utf8).wstring(); }

// Appends arg to a command line quoted so that the program's start-up code splits it back exactly: backslashes
// count only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// An open handle that closes itself.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
};

// Opens path for the child's stream, inheritable.
HANDLE OpenStream(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(Widen(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the built program with args and the given streams (suspended, so that a job can take it before it
// runs); fills process with its handles, or fails the test.
bool Start(const std::vector<std::string>& args, HANDLE in, HANDLE out, HANDLE err, const std::string& cwd,
           PROCESS_INFORMATION& process) {
  const std::string program = ProgramPath();
  std::wstring line;
  AppendQuoted(line, Widen(program));
  for (const std::string& arg : args) AppendQuoted(line, Widen(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const std::wstring folder = cwd.empty() ? std::wstring() : Widen(cwd);
  if (!CreateProcessW(Widen(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(),
                      &startup, &process)) {
    ADD_FAILURE() << "cannot run " << program << " (error " << GetLastError() << ")";
    return false;
  }
  return true;
}

// Lets the started process run, waits for it and returns its exit status.
int Finish(PROCESS_INFORMATION& process) {
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

}  // namespace

long PeakMemoryKb(const std::vector<std::string>& args, int* status) {
  Handle in{OpenStream("NUL", false)};
  Handle out{OpenStream("NUL", true)};
  PROCESS_INFORMATION process{};
  if (!Start(args, in.h, out.h, out.h, "", process)) return -1;
  Handle process_handle{process.hProcess};
  Handle thread{process.hThread};
  const int code = Finish(process);
  if (status != nullptr) *status = code;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

CliResult RunProgram(const std::vector<std::string>& args, const std::string& input, const std::string& cwd,
                     long long memory_limit) {
  CliResult result;
  const testsupport::TempDir io;
  testsupport::WriteFile(io / "in", input);
  {
    Handle in{OpenStream(io / "in", false)};
    Handle out{OpenStream(io / "out", true)};
    Handle err{OpenStream(io / "err", true)};
    if (in.h == INVALID_HANDLE_VALUE || out.h == INVALID_HANDLE_VALUE || err.h == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot open the program's streams in " << io.path();
      return result;
    }
    PROCESS_INFORMATION process{};
    if (!Start(args, in.h, out.h, err.h, cwd, process)) return result;
    Handle process_handle{process.hProcess};
    Handle thread{process.hThread};
    // A job limits the memory that the process may commit, as the address-space limit does on Linux.
    Handle job;
    if (memory_limit > 0) {
      job.h = CreateJobObjectW(nullptr, nullptr);
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
      limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
      limit.ProcessMemoryLimit = static_cast<SIZE_T>(memory_limit);
      if (job.h == nullptr || !SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limit,
                                                        sizeof limit) ||
          !AssignProcessToJobObject(job.h, process.hProcess)) {
        TerminateProcess(process.hProcess, 126);
        ADD_FAILURE() << "cannot limit the memory of " << ProgramPath();
        return result;
      }
    }
    result.status = Finish(process);
  }
  result.out = testsupport::ReadFile(io / "out");
  result.err = testsupport::ReadFile(io / "err");
  return result;
}

namespace {

// Nanoseconds since 1970 of a FILETIME.
std::int64_t Nanoseconds(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - 116444736000000000) * 100;
}

// The FILETIME of seconds since 1970.
FILETIME FileTimeOf(std::int64_t seconds) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds * 10000000 + 116444736000000000);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// Reads a whole file and its times without moving its last-access time, so that taking a snapshot changes
// nothing.
FileState ReadQuietly(const std::string& path) {
  Handle file{CreateFileW(Widen(path).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file.h, FileBasicInfo, &basic, sizeof basic)) {
    throw std::runtime_error("cannot read the times of " + path);
  }
  // All ones: this handle's reads leave the access time alone.
  FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
  SetFileTime(file.h, nullptr, &keep, nullptr);
  FileState state;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.h, buffer, sizeof buffer, &got, nullptr) && got > 0) state.bytes.append(buffer, got);
  const auto ns = [](const LARGE_INTEGER& t) {
    return Nanoseconds(FILETIME{static_cast<DWORD>(t.LowPart), static_cast<DWORD>(t.HighPart)});
  };
  state.modified_ns = ns(basic.LastWriteTime);
  // Wine reads the start of a file whenever it opens it, which (relatime) moves the last-access time of a
  // file changed since it was last read: there the time says nothing about what the program did.
  state.accessed_ns = testsupport::UnderWine() ? 0 : ns(basic.LastAccessTime);
  state.changed_ns = basic.ChangeTime.QuadPart != 0 ? ns(basic.ChangeTime) : state.modified_ns;
  return state;
}

}  // namespace

Snapshot TakeSnapshot(const std::string& folder) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(PathOf(folder))) {
    if (!entry.is_regular_file()) continue;
    const std::u8string full = entry.path().u8string();
    // Names with "/" between folders, as on Linux, so that expected names read the same on both systems.
    const std::u8string name = fs::relative(entry.path(), PathOf(folder)).generic_u8string();
    snapshot[std::string(name.begin(), name.end())] = ReadQuietly(std::string(full.begin(), full.end()));
  }
  return snapshot;
}

void SetTimes(const std::string& path, std::int64_t modified_s, std::int64_t accessed_s) {
  Handle file{CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  const FILETIME modified = FileTimeOf(modified_s);
  const FILETIME accessed = FileTimeOf(accessed_s);
  if (file.h == INVALID_HANDLE_VALUE || !SetFileTime(file.h, nullptr, &accessed, &modified)) {
    throw std::runtime_error("cannot set times of " + path);
  }
}

#else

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

void SetTimes(const std::string& path, std::int64_t modified_s, std::int64_t accessed_s) {
  const timespec times[2] = {{static_cast<time_t>(accessed_s), 0}, {static_cast<time_t>(modified_s), 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set times of " + path);
}

#endif

}  // namespace clitest
