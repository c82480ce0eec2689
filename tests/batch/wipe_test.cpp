/*
 * Runs WipeFiles on real files in temporary folders and checks what is left on disk, in the report
 * and in the list. A file is overwritten, renamed and then deleted, and the tests observe these
 * steps through a kept descriptor, a folder watch or a folder that forbids deletion. The other
 * tests cover files that are passed over, a file that ends the run with an exception, and the dry
 * run. In each case the caller's list ends up empty, so the tests keep the paths in variables of
 * their own.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <memory>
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
  // Lengths 0 to 6 give the text alone, so a file shorter than six bytes grows: "old" (3 bytes)
  // and an empty file both end with 6 bytes. A length of 10 gives the text and 4 zeros.
  if (length > bytes.size()) bytes.append(length - bytes.size(), '\0');
  return bytes;
}

#ifndef _WIN32
// Keeps path open without a share-mode lock, so that the test still reads the file's bytes after its name
// is gone: a second name would make the file one that wipe passes over.
class KeptOpen {
 public:
  explicit KeptOpen(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  ~KeptOpen() { close(fd_); }
  // A copy would close the same descriptor a second time.
  KeptOpen(const KeptOpen&) = delete;
  KeptOpen& operator=(const KeptOpen&) = delete;

  // Returns what the file holds now.
  std::string Bytes() const {
    std::string bytes;
    char buffer[65536];
    // Reading at an explicit offset leaves the descriptor's position alone, so each call starts at
    // byte 0. The bytes gathered so far are the next offset, and the loop stops at the end of the
    // file or on an error.
    for (ssize_t got; (got = pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  // Returns how many names the file has now.
  nlink_t Links() const {
    struct stat st {};
    // fstat goes through the descriptor, so it still works once the last name is gone, when the
    // count is 0.
    fstat(fd_, &st);
    return st.st_nlink;
  }

 private:
  int fd_;
};
#endif

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, OverwritesEveryByteBeforeDeletingAndEmptiesTheList, "reads a deleted file through a descriptor kept open, as Linux allows")
#else
TEST(WipeFiles, OverwritesEveryByteBeforeDeletingAndEmptiesTheList) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
  };
  std::string big;
  // The running number makes the lines differ, and the loop stops at the first size of 150000 or
  // more.
  for (int i = 0; big.size() < 150000; ++i) big += "secret line " + std::to_string(i) + "\n";
  const Case cases[] = {
      {"big.txt", big, 0644},         // more than two copy buffers
      {"readonly.txt", "old", 0444},  // made writable first
      {"empty.txt", "", 0600},
  };
  FileList list;
  std::vector<std::unique_ptr<KeptOpen>> kept;
  for (const Case& c : cases) {
    list.push_back(dir / c.name);
    // The order matters: the content is written before the mode may forbid writing, and the
    // descriptor is opened before the wipe removes the name. Mode 0444 still allows this read-only
    // open.
    WriteFile(list.back(), c.content);
    chmod(list.back().c_str(), c.mode);
    kept.push_back(std::make_unique<KeptOpen>(list.back()));
  }

  const RunReport report = WipeFiles(list);

  EXPECT_EQ(report.summary, "削除終了");
  EXPECT_TRUE(report.all_done);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(FolderNames(dir.path()), Names{});  // neither the names nor renamed files remain
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Comparing inside EXPECT_TRUE keeps a failure from printing some 150 KB of content.
    EXPECT_TRUE(kept[i]->Bytes() == Wiped(cases[i].content.size()));
    EXPECT_EQ(kept[i]->Links(), 0u);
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
  // With IN_NONBLOCK, a run that causes no events makes the read below fail at once instead of
  // waiting forever. The watch has to be in place before WipeFiles, since inotify reports only
  // what happens afterwards.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE), 0);
  FileList list = {a};

  WipeFiles(list);

  // The buffer is read as inotify_event records, so it needs their alignment.
  alignas(inotify_event) char buffer[4096];
  const ssize_t got = read(watch, buffer, sizeof buffer);
  close(watch);
  ASSERT_GT(got, 0);
  std::vector<std::string> events;
  for (ssize_t pos = 0; pos < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
    // The name field is padded with null bytes up to len, and building the string from a C string
    // drops them.
    const std::string name = event->len > 0 ? event->name : "";
    const char* kind = (event->mask & IN_MOVED_FROM) ? "from "
                       : (event->mask & IN_MOVED_TO) ? "to "
                                                     : "delete ";
    events.push_back(kind + name);
    // Records vary in length: the next one starts after the fixed header and len bytes, padding
    // included.
    pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "from private-report.txt");
  EXPECT_EQ(events[1].substr(0, 3), "to ");
  // Three characters for "to " and eight for the new name. The last check then requires that this
  // same name is the one deleted.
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
  // The report names gone before held, the reverse of their order here: the list is walked from
  // its end. The file gone.txt is never created, and a missing file is reported like one that
  // cannot be opened.
  FileList list = {held, a, gone};

  const RunReport report = WipeFiles(list);

  EXPECT_EQ(report.summary, "削除終了\r\n\r\n" + gone + "\r\n" + held + "\r\n" + kNotWipedSentence);
  EXPECT_FALSE(report.all_done);
  EXPECT_TRUE(list.empty());
  // The exclusive hold is given up before the test itself reads the file.
  writer.Release();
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
  // Anyone may write the file, but only the owner may change names in the folder, so overwriting
  // works while renaming and deleting fail.
  chmod(a.c_str(), 0666);
  chmod(dir.path().c_str(), 0755);
  FileList list = {a};

  const int code = batchtest::RunLimited(RLIM_INFINITY, [&] {
    // The group goes first, because after setuid the process would no longer have the right to
    // change it. The report and the emptied list exist only in the child process, so they are
    // checked there.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    const RunReport report = WipeFiles(list);
    if (report.summary != "削除終了\r\n\r\n" + a + "\r\n" + kNotWipedSentence || !list.empty()) {
      throw std::runtime_error("unexpected summary");
    }
  });

  EXPECT_EQ(code, batchtest::kChildReturned);
  // "secret" has six bytes, so the text replaces it exactly, with no zeros after it. The content
  // is gone although the file keeps its old name and is reported as remaining.
  EXPECT_EQ(ReadFile(a), Wiped(6));
  EXPECT_EQ(FolderNames(dir.path()), Names{"a.txt"});
}
#endif

TEST(WipeFiles, FileThatCannotBeWrittenEndsRunWithEmptyList) {
  TempDir dir;
  const std::string first = dir / "first.txt", shared = dir / "shared.txt", last = dir / "last.txt";
  for (const std::string& path : {first, shared, last}) WriteFile(path, "data");
  // A shared hold makes the wipe throw, unlike the exclusive hold in the test above, which only
  // gets the file passed over. Walking from the end, the run has deleted last.txt by then and
  // never comes to first.txt.
  batchtest::HeldFile reader(shared, /*exclusive=*/false);
  FileList list = {first, shared, last};

  try {
    WipeFiles(list);
    FAIL() << "no error";
  } catch (const platform::EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + shared + " を作成できません");
  }
  // The list is emptied even when the run ends in an exception, so it cannot tell the caller which
  // files were left.
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(Exists(last));
  EXPECT_EQ(ReadFile(shared), "data");
  EXPECT_EQ(ReadFile(first), "data");  // not reached
}

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(WipeFiles, PassesOverLinksAndFilesWithOtherNamesAndNamesThem, "Wine makes no symbolic links")
#else
TEST(WipeFiles, PassesOverLinksAndFilesWithOtherNamesAndNamesThem) {
  TempDir dir, elsewhere;
  // A link to a read-only file elsewhere: neither overwritten nor made writable.
  const std::string target = elsewhere / "target.txt", link_path = dir / "link.txt";
  WriteFile(target, "linked secret");
  chmod(target.c_str(), 0444);
  ASSERT_EQ(symlink(target.c_str(), link_path.c_str()), 0);
  // One name of a file with two: the other name still shows its data.
  const std::string named = dir / "named.txt", other = elsewhere / "other-name.txt";
  WriteFile(named, "shared data");
  ASSERT_EQ(link(named.c_str(), other.c_str()), 0);
  const std::string plain = dir / "plain.txt";
  WriteFile(plain, "plain");
  FileList list = {link_path, named, plain};

  const RunReport report = WipeFiles(list);

  // Each reason has its own block, the paths followed by a sentence, with a blank line between
  // blocks. The link's block comes first although the walk meets named.txt before it, so blocks
  // are not in walk order.
  EXPECT_EQ(report.summary,
            "削除終了\r\n\r\n" + link_path +
                "\r\n以上はシンボリックリンクのため、リンク先を上書きせずに残しました。\r\n\r\n" + named +
                "\r\n以上のファイルは別の名前（ハードリンク）からも使われているため、"
                "上書きせずに残しました。");
  EXPECT_FALSE(report.all_done);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(FolderNames(dir.path()), (Names{"link.txt", "named.txt"}));
  EXPECT_EQ(ReadFile(target), "linked secret");
  // The mask keeps the permission bits only, without the file type.
  EXPECT_EQ(batchtest::LinkStat(target).st_mode & 0777, 0444u);
  EXPECT_EQ(ReadFile(other), "shared data");
  EXPECT_EQ(ReadFile(named), "shared data");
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

  // The dry run still finds the missing file and names it, and it empties the list as a real run
  // does.
  EXPECT_EQ(WipeFiles(list, options).summary, "削除終了\r\n\r\n" + gone + "\r\n" + kNotWipedSentence);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ReadFile(a), "a");
  // A real run makes a read-only file writable first, so an unchanged mode shows that this step
  // was skipped too.
  EXPECT_EQ(batchtest::LinkStat(a).st_mode & 0777, 0444u);
}
#endif

}  // namespace
}  // namespace batch
