// Files handed to helper threads for closing: all of them closed by the wait, also in a forked child; files
// removed with their freeing left to those threads.
#include "platform/later_close.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Hands count files of dir to CloseLater while holding them for writing, waits, and returns how many of
// them are still held by someone (a held file cannot be held again).
int StillHeldAfterWaiting(const TempDir& dir, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back(dir / ("f" + std::to_string(i)));
    WriteFile(paths.back(), "x");
    File held = File::OpenForWrite(paths.back());
    if (!held.IsOpen()) return -1;
    CloseLater(std::move(held));
  }
  WaitForLaterCloses();
  int still_held = 0;
  for (const std::string& path : paths) still_held += File::OpenForWrite(path).IsOpen() ? 0 : 1;
  return still_held;
}

TEST(CloseLater, EveryFileIsClosedOnceTheWaitReturns) {
  TempDir dir;
  // More files than may wait at once, so that handing them over has to wait for the closers too.
  EXPECT_EQ(StillHeldAfterWaiting(dir, 300), 0);
  // An invalid File is nothing to close, and waiting with nothing handed over returns at once.
  CloseLater(File());
  WaitForLaterCloses();
}

// A file removed for later freeing is gone by its name at once; a link is removed, never what it leads to.
TEST(CloseLater, RemovesAFileByItsNameAtOnce) {
  TempDir dir;
  const std::string path = dir / "large";
  WriteFile(path, std::string(1 << 20, 'x'));
  RemoveFileLater(path);
  EXPECT_FALSE(StatusOf(path, false).has_value());
  WaitForLaterCloses();
#ifndef _WIN32
  const std::string target = dir / "target";
  const std::string link = dir / "link";
  WriteFile(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  RemoveFileLater(link);
  EXPECT_FALSE(StatusOf(link, false).has_value());
  EXPECT_EQ(testsupport::ReadFile(target), "kept");
#endif
  // Nothing there: nothing happens.
  RemoveFileLater(dir / "missing");
}

// Work handed over is done by the time the wait returns, mixed with files to close, and (Linux) not on the
// caller's thread; Windows does it at once.
TEST(CloseLater, WorkHandedOverIsDoneOnceTheWaitReturns) {
  TempDir dir;
  std::atomic<int> done{0};
  std::atomic<int> on_caller{0};
  const std::thread::id caller = std::this_thread::get_id();
  for (int i = 0; i < 200; ++i) {
    DoLater([&] {
      if (std::this_thread::get_id() == caller) ++on_caller;
      ++done;
    });
    if (i % 20 == 0) {
      EXPECT_EQ(StillHeldAfterWaiting(dir, 5), 0);
    }
  }
  WaitForLaterCloses();
  EXPECT_EQ(done, 200);
#ifndef _WIN32
  EXPECT_EQ(on_caller, 0);
#endif
  DoLater(nullptr);  // nothing to do: nothing happens
  WaitForLaterCloses();
}

TEST(CloseLater, AForkedChildClosesWithoutItsParentsClosers) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no fork";
#else
  TempDir dir;
  ASSERT_EQ(StillHeldAfterWaiting(dir, 20), 0);  // the parent now has closer threads
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(20);  // a child left waiting for closers that only its parent has ends here instead of hanging
    TempDir child_dir;
    _exit(StillHeldAfterWaiting(child_dir, 100) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace platform
