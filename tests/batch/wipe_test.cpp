#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/inotify.h>
#endif
#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "batch/operations.h"
#include "platform/errors.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using batchtest::Exists;
using batchtest::FolderNames;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

constexpr char kNotWipedSentence[] =
    "以上のファイルは開けないか削除できなかったため、ディスク上に残っています。";

// Returns what a wiped file of the given length holds at the end: the six-byte text over zeros.
std::string Wiped(std::size_t length) {
  std::string bytes = "Dovu\r\n";
  if (length > bytes.size()) bytes.append(length - bytes.size(), '\0');
  return bytes;
}

// Keeps a second name of path in a folder of its own, through which the test still sees the file's bytes
// after the listed name is gone.
#ifndef _WIN32
std::string KeepHardLink(const std::string& path, const TempDir& keep, const std::string& name) {
  const std::string second = keep / name;
  if (link(path.c_str(), second.c_str()) != 0) throw std::runtime_error("cannot link " + path);
  return second;
}
#endif

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, OverwritesEveryByteBeforeDeletingAndEmptiesTheList, "needs mode bits and link counts of Linux")
#else
TEST(WipeFiles, OverwritesEveryByteBeforeDeletingAndEmptiesTheList) {
  TempDir dir, keep;
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
  };
  std::string big;
  for (int i = 0; big.size() < 150000; ++i) big += "secret line " + std::to_string(i) + "\n";
  const Case cases[] = {
      {"big.txt", big, 0644},         // more than two copy buffers
      {"readonly.txt", "old", 0444},  // made writable first
      {"empty.txt", "", 0600},
  };
  FileList list;
  std::vector<std::string> seconds;
  for (const Case& c : cases) {
    list.push_back(dir / c.name);
    WriteFile(list.back(), c.content);
    chmod(list.back().c_str(), c.mode);
    seconds.push_back(KeepHardLink(list.back(), keep, c.name));
  }

  const RunReport report = WipeFiles(list);

  EXPECT_EQ(report.summary, "削除終了");
  EXPECT_TRUE(report.all_done);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(FolderNames(dir.path()), Names{});  // neither the names nor renamed files remain
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(ReadFile(seconds[i]) == Wiped(cases[i].content.size()));
    EXPECT_EQ(batchtest::LinkStat(seconds[i]).st_nlink, 1u);
  }
}
#endif

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, DeletesUnderAMeaninglessNameSoTheOldNameDoesNotLinger, "watches the folder with inotify, which Windows lacks")
#else
TEST(WipeFiles, DeletesUnderAMeaninglessNameSoTheOldNameDoesNotLinger) {
  TempDir dir;
  const std::string a = dir / "private-report.txt";
  WriteFile(a, "x");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE), 0);
  FileList list = {a};

  WipeFiles(list);

  alignas(inotify_event) char buffer[4096];
  const ssize_t got = read(watch, buffer, sizeof buffer);
  close(watch);
  ASSERT_GT(got, 0);
  std::vector<std::string> events;
  for (ssize_t pos = 0; pos < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
    const std::string name = event->len > 0 ? event->name : "";
    const char* kind = (event->mask & IN_MOVED_FROM) ? "from "
                       : (event->mask & IN_MOVED_TO) ? "to "
                                                     : "delete ";
    events.push_back(kind + name);
    pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "from private-report.txt");
  EXPECT_EQ(events[1].substr(0, 3), "to ");
  EXPECT_EQ(events[1].size(), 3u + 8u);
  EXPECT_EQ(events[2], "delete " + events[1].substr(3));
}
#endif

TEST(WipeFiles, NamesFilesPassedOverInWalkOrder) {
  TempDir dir;
  const std::string a = dir / "a.txt", held = dir / "held.txt", gone = dir / "gone.txt";
  WriteFile(a, "a");
  WriteFile(held, "held");
  batchtest::HeldFile writer(held, /*exclusive=*/true);
  FileList list = {held, a, gone};

  const RunReport report = WipeFiles(list);

  EXPECT_EQ(report.summary, "削除終了\r\n\r\n" + gone + "\r\n" + held + "\r\n" + kNotWipedSentence);
  EXPECT_FALSE(report.all_done);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ReadFile(held), "held");
  EXPECT_FALSE(Exists(a));
}

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, NamesFileThatWasOverwrittenButCouldNotBeDeleted, "needs a child process (fork) and a folder closed by mode bits")
#else
TEST(WipeFiles, NamesFileThatWasOverwrittenButCouldNotBeDeleted) {
  // Only an administrator can play a user who may write the file but not its folder.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  TempDir dir;
  const std::string a = dir / "a.txt";
  WriteFile(a, "secret");
  chmod(a.c_str(), 0666);
  chmod(dir.path().c_str(), 0755);
  FileList list = {a};

  const int code = batchtest::RunLimited(RLIM_INFINITY, [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    const RunReport report = WipeFiles(list);
    if (report.summary != "削除終了\r\n\r\n" + a + "\r\n" + kNotWipedSentence || !list.empty()) {
      throw std::runtime_error("unexpected summary");
    }
  });

  EXPECT_EQ(code, batchtest::kChildReturned);
  EXPECT_EQ(ReadFile(a), Wiped(6));
  EXPECT_EQ(FolderNames(dir.path()), Names{"a.txt"});
}
#endif

TEST(WipeFiles, FileThatCannotBeWrittenEndsRunWithEmptyList) {
  TempDir dir;
  const std::string first = dir / "first.txt", shared = dir / "shared.txt", last = dir / "last.txt";
  for (const std::string& path : {first, shared, last}) WriteFile(path, "data");
  batchtest::HeldFile reader(shared, /*exclusive=*/false);
  FileList list = {first, shared, last};

  try {
    WipeFiles(list);
    FAIL() << "no error";
  } catch (const platform::EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + shared + " を作成できません");
  }
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(Exists(last));
  EXPECT_EQ(ReadFile(shared), "data");
  EXPECT_EQ(ReadFile(first), "data");  // not reached
}

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, SymbolicLinkWipesTheFileItLeadsToAndGoesItself, "Wine makes no symbolic links")
#else
TEST(WipeFiles, SymbolicLinkWipesTheFileItLeadsToAndGoesItself) {
  TempDir dir, elsewhere, keep;
  const std::string target = elsewhere / "target.txt", link_path = dir / "link.txt";
  WriteFile(target, "linked secret");
  const std::string second = KeepHardLink(target, keep, "target.txt");
  ASSERT_EQ(symlink(target.c_str(), link_path.c_str()), 0);
  FileList list = {link_path};

  EXPECT_EQ(WipeFiles(list).summary, "削除終了");

  EXPECT_EQ(FolderNames(dir.path()), Names{});
  EXPECT_EQ(FolderNames(elsewhere.path()), Names{});
  EXPECT_EQ(ReadFile(second), Wiped(13));
}
#endif

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, DryRunTouchesNoFile, "checks Linux mode bits")
#else
TEST(WipeFiles, DryRunTouchesNoFile) {
  TempDir dir;
  const std::string a = dir / "a.txt", gone = dir / "gone.txt";
  WriteFile(a, "a");
  chmod(a.c_str(), 0444);
  FileList list = {a, gone};
  WipeOptions options;
  options.dry_run = true;

  EXPECT_EQ(WipeFiles(list, options).summary, "削除終了\r\n\r\n" + gone + "\r\n" + kNotWipedSentence);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ReadFile(a), "a");
  EXPECT_EQ(batchtest::LinkStat(a).st_mode & 0777, 0444u);
}
#endif

}  // namespace
}  // namespace batch
