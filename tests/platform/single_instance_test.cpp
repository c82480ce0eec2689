// The single-instance guard seen from real second processes.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstdlib>
#include <optional>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

#ifdef _WIN32
// The guard is a mutex: a thread that owns it stands for another copy of the program, as ownership is per
// thread, and a thread that ends without releasing it abandons it as a killed process does.
TEST(SingleInstance, AMutexOwnedElsewhereIsHeldUntilItsOwnerEndsWithoutReleasingIt) {
  const std::string name = "GuardTest-" + std::to_string(GetCurrentProcessId());
  HANDLE owned = nullptr;
  HANDLE owner_may_end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE owner_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread owner([&] {
    owned = CreateMutexW(nullptr, TRUE, std::wstring(name.begin(), name.end()).c_str());
    SetEvent(owner_ready);
    WaitForSingleObject(owner_may_end, INFINITE);
  });
  WaitForSingleObject(owner_ready, INFINITE);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(AcquireSingleInstance(name), GuardResult::kHeldElsewhere);
  SetEvent(owner_may_end);
  owner.join();
  EXPECT_EQ(AcquireSingleInstance(name), GuardResult::kAcquired);  // abandoned, then taken over
  EXPECT_EQ(AcquireSingleInstance(name), GuardResult::kHeldElsewhere);  // a second call of this process
  EXPECT_EQ(AcquireSingleInstance(name + "-other"), GuardResult::kAcquired);  // names are separate guards
  EXPECT_EQ(AcquireSingleInstance(""), GuardResult::kFailed);
  CloseHandle(owned);
  CloseHandle(owner_may_end);
  CloseHandle(owner_ready);
}

TEST(PreparePrivateFolder, MakesAFolderAndRefusesFiles) {
  TempDir dir;
  EXPECT_TRUE(PreparePrivateFolder(dir / "made"));
  EXPECT_TRUE(PreparePrivateFolder(dir / "made"));  // found again
  WriteFile(dir / "file", "");
  for (const std::string& path : {dir / "file", dir / "missing\\deeper", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(PreparePrivateFolder(path));
  }
}
#else
// Points XDG_RUNTIME_DIR at a folder (or removes it) for the life of the object, then restores it.
class ScopedRuntimeDir {
 public:
  explicit ScopedRuntimeDir(const char* folder) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    if (folder != nullptr) {
      setenv("XDG_RUNTIME_DIR", folder, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  ~ScopedRuntimeDir() {
    if (old_) {
      setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Returns what AcquireSingleInstance gives in a fresh process.
GuardResult AcquireInChild(const std::string& name) {
  const pid_t pid = fork();
  if (pid == 0) _exit(static_cast<int>(AcquireSingleInstance(name)));
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return GuardResult::kFailed;
  return static_cast<GuardResult>(WEXITSTATUS(status));
}

// A process that takes the guard, reports the result and then waits until it is killed.
class Holder {
 public:
  explicit Holder(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const char result = static_cast<char>(AcquireSingleInstance(name));
      if (write(ready[1], &result, 1) != 1) _exit(1);
      for (;;) pause();
    }
    char result = -1;
    if (pid_ > 0 && read(ready[0], &result, 1) == 1) result_ = static_cast<GuardResult>(result);
    close(ready[0]);
    close(ready[1]);
  }
  ~Holder() { Kill(); }

  // What the holder got from the guard.
  GuardResult result() const { return result_; }
  // Ends the holder as a crash would, without any clean-up of its own.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  GuardResult result_ = GuardResult::kFailed;
};

TEST(SingleInstance, ASecondProcessFindsItHeldUntilTheHolderIsKilled) {
  TempDir runtime;
  ScopedRuntimeDir env(runtime.path().c_str());
  Holder holder("OneCopyMutex");
  ASSERT_EQ(holder.result(), GuardResult::kAcquired);
  EXPECT_EQ(AcquireInChild("OneCopyMutex"), GuardResult::kHeldElsewhere);
  EXPECT_EQ(AcquireInChild("AnotherGuard"), GuardResult::kAcquired);  // names are separate guards
  holder.Kill();
  EXPECT_EQ(AcquireInChild("OneCopyMutex"), GuardResult::kAcquired);  // the lock was abandoned, not kept
}

TEST(SingleInstance, ASecondCallInTheSameProcessFindsItHeld) {
  TempDir runtime;
  ScopedRuntimeDir env(runtime.path().c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    const bool ok = AcquireSingleInstance("OneCopyMutex") == GuardResult::kAcquired &&
                    AcquireSingleInstance("OneCopyMutex") == GuardResult::kHeldElsewhere;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SingleInstance, FailsRatherThanFollowALinkOrUseABadName) {
  TempDir runtime;
  ScopedRuntimeDir env(runtime.path().c_str());
  WriteFile(runtime / "target", "");
  ASSERT_EQ(symlink((runtime / "target").c_str(), (runtime / "OneCopyMutex").c_str()), 0);
  EXPECT_EQ(AcquireInChild("OneCopyMutex"), GuardResult::kFailed);
  EXPECT_EQ(AcquireInChild(""), GuardResult::kFailed);
  EXPECT_EQ(AcquireInChild("../escape"), GuardResult::kFailed);
}

TEST(SingleInstance, UsesAPrivateFolderWithoutARuntimeFolder) {
  ScopedRuntimeDir env(nullptr);
  const std::string folder = SingleInstanceFolder();
  EXPECT_EQ(folder, "/tmp/zorvan-" + std::to_string(geteuid()));
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A name of this test's own, so that a running copy of the program is not disturbed.
  const std::string name = "GuardTest-" + std::to_string(getpid());
  Holder holder(name);
  EXPECT_EQ(holder.result(), GuardResult::kAcquired);
  EXPECT_EQ(AcquireInChild(name), GuardResult::kHeldElsewhere);
  holder.Kill();
  unlink((folder + "/" + name).c_str());
}

TEST(PreparePrivateFolder, AcceptsOnlyOurOwnClosedFolder) {
  TempDir dir;
  EXPECT_TRUE(PreparePrivateFolder(dir / "made"));
  struct stat st {};
  ASSERT_EQ(lstat((dir / "made").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(PreparePrivateFolder(dir / "made"));  // found again

  ASSERT_EQ(mkdir((dir / "open").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "open").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "made").c_str(), (dir / "link").c_str()), 0);
  WriteFile(dir / "file", "");
  for (const std::string& path :
       {dir / "open", dir / "link", dir / "file", dir / "missing/deeper", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(PreparePrivateFolder(path));
  }
  // A closed folder of another user, as someone could plant under the well-known name (only root can make
  // one).
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir((dir / "foreign").c_str(), 0700), 0);
    ASSERT_EQ(chown((dir / "foreign").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(PreparePrivateFolder(dir / "foreign"));
  }
}
#endif

}  // namespace
}  // namespace platform
