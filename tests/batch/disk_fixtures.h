// Helpers of the batch tests that act as the world around the program: another program holding a file,
// a process whose writes hit a size limit, and looks at folders and inodes.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <filesystem>

#include "platform/file.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

// A test that needs what only Linux offers (fork, file-size limits, mode bits, symbolic and hard links
// made by tests, inodes) is declared in its Windows build by this instead, and skips with the reason.
#define ZORVAN_LINUX_ONLY_TEST(suite, name, reason) \
  TEST(suite, name) { GTEST_SKIP() << reason; }

namespace batchtest {

// Returns the status of the file at path as a replacement that read it now would name it (links
// followed); throws when there is none.
inline platform::FileStatus ReadAs(const std::string& path) {
  const std::optional<platform::FileStatus> status = platform::StatusOf(path, true);
  if (!status) throw std::runtime_error("nothing at " + path);
  return *status;
}

#ifdef _WIN32
// Another program's open of a file: with no sharing (exclusive), or reading that lets readers in and keeps
// writers out. Windows enforces share modes between any two opens, so the platform layer's own opens
// stand for another program.
class HeldFile {
 public:
  // Opens path with the share mode; throws when it fails.
  HeldFile(const std::string& path, bool exclusive)
      : file_(exclusive ? platform::File::OpenForWrite(path)
                        : platform::File::OpenRead(path, platform::ShareMode::kShareRead)) {
    if (!file_.IsOpen()) throw std::runtime_error("cannot open " + path);
  }
  // Lets go of the file, so that the test can read it (Windows lets nobody read a file held without
  // sharing).
  void Release() { file_ = platform::File(); }

 private:
  platform::File file_;
};

// Returns the names in folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::u8string(folder.begin(), folder.end()))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Returns true when something is at path.
inline bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(std::u8string(path.begin(), path.end()), ec));
}
#else

// Another program's open of a file with a lock over the whole file: a write lock keeps everyone out, a
// read lock lets readers in and keeps writers out.
class HeldFile {
 public:
  // Opens path and takes the lock; throws std::runtime_error when either fails.
  HeldFile(const std::string& path, bool exclusive) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd_, F_OFD_SETLK, &lock) != 0) throw std::runtime_error("cannot lock " + path);
  }
  ~HeldFile() { Release(); }
  // Lets go of the file, so that the test can read it (Windows lets nobody read a file held without
  // sharing).
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  int fd_;
};

// Exit codes of RunLimited's child.
inline constexpr int kChildReturned = 0;  // body returned normally
inline constexpr int kChildThrew = 10;    // body threw; the failure is what the test arranged
inline constexpr int kChildCrashed = -1;  // the child did not exit normally

// Runs body in a child process in which no file may grow beyond limit bytes (writes past it fail instead
// of raising a signal); returns kChildReturned, kChildThrew or kChildCrashed.
inline int RunLimited(rlim_t limit, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    int code = kChildReturned;
    try {
      body();
    } catch (...) {
      code = kChildThrew;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : kChildCrashed;
}

// Returns the names in folder (without "." and ".."), sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error("cannot list " + folder);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Returns what lstat says about path; throws when there is nothing.
inline struct stat LinkStat(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("nothing at " + path);
  return st;
}

// Returns true when something (also a dangling link) is at path.
inline bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}
#endif

}  // namespace batchtest
