// Paths that the file system allows but that text handling or fixed limits may trip over: names that are
// not valid UTF-8, names at the length limit of a folder entry, paths beyond the length limit of the
// system, and folder trees whose links go round in circles. Collecting and every operation must cope: do
// the work byte-exactly where it can, name the file where it cannot, and never hang or crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/file_list.h"
#include "batch/operations.h"
#include "platform/errors.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

batch::ReplaceReport Replace(batch::FileList& list, bool backup) {
  batch::ReplaceOptions options;
  options.search = "old";
  options.replacement = "new";
  options.backup = backup;
  regex::TAWKStr awk;
  return batch::ReplaceText(list, options, awk);
}

bool Contains(const batch::FileList& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

TEST(OddPath, NamesThatAreNotUtf8AreWorkedOnByteForByte) {
  TempDir dir;
  // Latin-1, code page 932 (one with the trail byte 0x5C, which is no separator here), bytes that no
  // encoding uses, and a folder of such a name.
  const std::vector<std::string> names = {"caf\xe9.txt", "\x83\x5c\x83\x41.txt", "\xff\xfe.txt",
                                          "\x82\xa0\x82\xa2.txt", "\x83\x5c/inner.txt"};
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(dir / name);
    WriteFile(paths.back(), "old text\r\n");
  }

  batch::FileList list;
  batch::AddFolderFiles(list, dir.path(), "*");
  std::vector<std::string> sorted_list = list;
  std::sort(sorted_list.begin(), sorted_list.end());
  std::vector<std::string> sorted_paths = paths;
  std::sort(sorted_paths.begin(), sorted_paths.end());
  ASSERT_EQ(sorted_list, sorted_paths);

  const batch::ReplaceReport replaced = Replace(list, true);
  EXPECT_TRUE(replaced.all_done) << replaced.summary;
  for (const std::string& p : paths) {
    EXPECT_EQ(ReadFile(p), "new text\r\n") << p;
    EXPECT_EQ(ReadFile(p + ".bak"), "old text\r\n") << p;
    std::filesystem::remove(p + ".bak");
  }

  batch::RenameOptions rename;
  rename.change_extension = true;
  rename.extension = "d\x83\x5c";
  const batch::RenameReport renamed = batch::RenameFiles(list, rename);
  EXPECT_TRUE(renamed.all_done) << renamed.summary;
  for (const std::string& p : paths) {
    const std::string target = p.substr(0, p.size() - 3) + "d\x83\x5c";
    EXPECT_TRUE(Contains(list, target)) << target;
    EXPECT_EQ(ReadFile(target), "new text\r\n") << target;
    EXPECT_FALSE(std::filesystem::exists(p)) << p;
  }

  batch::TimeOptions times;
  times.modified = platform::LocalDateTime{2010, 10, 10, 10, 10, 10, 0};
  EXPECT_TRUE(batch::SetTimeStamps(list, times).all_done);

  const batch::RunReport wiped = batch::WipeFiles(list);
  EXPECT_TRUE(wiped.all_done) << wiped.summary;
  for (const std::string& p : paths) {
    EXPECT_FALSE(std::filesystem::exists(p.substr(0, p.size() - 3) + "d\x83\x5c")) << p;
  }
}

TEST(OddPath, NamesAtTheLengthLimitOfAFolderEntry) {
  TempDir dir;
  const std::string path = dir / (std::string(NAME_MAX - 4, 'n') + ".txt");
  WriteFile(path, "old text\r\n");

  // The backup's name would be too long: the file is named and left as it was.
  batch::FileList list{path};
  const batch::ReplaceReport with_backup = Replace(list, true);
  EXPECT_NE(with_backup.summary.find(path + "\r\n"), std::string::npos) << with_backup.summary;
  EXPECT_EQ(ReadFile(path), "old text\r\n");
  EXPECT_TRUE(list.empty());

  list = {path};
  EXPECT_TRUE(Replace(list, false).all_done);
  EXPECT_EQ(ReadFile(path), "new text\r\n");

  // A new extension that makes the name too long ends the run; the file and the list stay.
  batch::RenameOptions rename;
  rename.change_extension = true;
  rename.extension = "longer";
  const std::string target = path.substr(0, path.size() - 3) + "longer";
  try {
    batch::RenameFiles(list, rename);
    ADD_FAILURE() << "renaming to a name that is too long succeeded";
  } catch (const platform::EFCreateError& e) {
    EXPECT_STREQ(e.what(), platform::EFCreateError(target).what());
  }
  EXPECT_EQ(list, batch::FileList{path});
  EXPECT_EQ(ReadFile(path), "new text\r\n");
}

// Makes the folders of names one inside the other under parent, without ever passing a path longer than
// one name to the system; returns the full path of the innermost one.
std::string MakeDeepFolders(const std::string& parent, const std::vector<std::string>& names) {
  int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string path = parent;
  for (const std::string& name : names) {
    mkdirat(fd, name.c_str(), 0755);
    const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = inner;
    path += "/" + name;
  }
  close(fd);
  return path;
}

// Returns the contents of the file at a path of any length, opened one folder at a time.
std::string ReadDeep(const std::string& path) {
  std::string rest = path.substr(1);
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
    const int inner = openat(fd, rest.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = inner;
  }
  const int file = openat(fd, rest.c_str(), O_RDONLY | O_CLOEXEC);
  close(fd);
  std::string bytes;
  char buffer[256];
  for (ssize_t got; file >= 0 && (got = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  if (file >= 0) close(file);
  return bytes;
}

// Writes bytes to a new file in folder, whose own path the system takes, under name.
void WriteIn(const std::string& folder, const std::string& name, const std::string& bytes) {
  const int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  const int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  close(dir_fd);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(OddPath, PathsAtAndBeyondTheSystemLimit) {
  TempDir dir;
  // Folders of 200 bytes and one shorter one, so that the file's path is 3 bytes short of PATH_MAX: it fits,
  // its backup's path (4 bytes longer) and the path of a working file beside it do not.
  const std::size_t folder_length = PATH_MAX - 3 - std::string("/f.txt").size();
  std::vector<std::string> names;
  std::size_t length = dir.path().size();
  while (folder_length - length > 202) {
    names.push_back(std::string(200, 'd'));
    length += 201;
  }
  names.push_back(std::string(folder_length - length - 1, 'e'));
  const std::string folder = MakeDeepFolders(dir.path(), names);
  const std::string near_limit = folder + "/f.txt";
  ASSERT_EQ(near_limit.size(), static_cast<std::size_t>(PATH_MAX - 3));
  WriteIn(folder, "f.txt", "old text\r\n");

  batch::FileList list{near_limit};
  const batch::ReplaceReport with_backup = Replace(list, true);
  EXPECT_NE(with_backup.summary.find(near_limit + "\r\n"), std::string::npos);
  EXPECT_EQ(ReadDeep(near_limit), "old text\r\n");

  // Without a backup there is still no room for a working file beside it; the file is written in place.
  list = {near_limit};
  EXPECT_TRUE(Replace(list, false).all_done);
  EXPECT_EQ(ReadDeep(near_limit), "new text\r\n");

  // One level deeper the file's own path is too long: it is named, not touched.
  const std::string deeper = MakeDeepFolders(folder, {std::string(200, 'z')});
  const std::string beyond = deeper + "/g.txt";
  {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int deeper_fd = openat(fd, std::string(200, 'z').c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int file = openat(deeper_fd, "g.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(write(file, "old text\r\n", 10), 10);
    close(file);
    close(deeper_fd);
    close(fd);
  }
  list = {beyond};
  const batch::ReplaceReport too_long = Replace(list, true);
  EXPECT_NE(too_long.summary.find(beyond + "\r\n"), std::string::npos);
  EXPECT_EQ(ReadDeep(beyond), "old text\r\n");

  // Collecting the tree ends and lists both files, also the one whose path the system does not take, so
  // that no file of the tree is passed over without a word: the operations name what they cannot open.
  batch::FileList collected;
  batch::AddFolderFiles(collected, dir.path(), "*");
  EXPECT_TRUE(Contains(collected, near_limit));
  EXPECT_TRUE(Contains(collected, beyond));
  const batch::RunReport wiped = batch::WipeFiles(collected);
  EXPECT_NE(wiped.summary.find(beyond + "\r\n"), std::string::npos) << wiped.summary;
  EXPECT_EQ(wiped.summary.find(near_limit + "\r\n"), std::string::npos) << wiped.summary;
  EXPECT_EQ(ReadDeep(beyond), "old text\r\n");
}

TEST(OddPath, FolderTreesWithLinkLoopsAreCollectedOnceAndInTime) {
  TempDir dir;
  const std::string root = dir / "tree";
  WriteFile(root + "/x.txt", "old x\r\n");
  WriteFile(root + "/a/b/c.txt", "old c\r\n");
  ASSERT_EQ(symlink("../..", (root + "/a/b/up").c_str()), 0);        // back to the top
  ASSERT_EQ(symlink(".", (root + "/a/self").c_str()), 0);            // to its own folder
  ASSERT_EQ(symlink(root.c_str(), (root + "/a/b/abs").c_str()), 0);  // to the top, absolute
  ASSERT_EQ(symlink("loop2", (root + "/loop1").c_str()), 0);         // two links to each other
  ASSERT_EQ(symlink("loop1", (root + "/loop2").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (root + "/a/dangling").c_str()), 0);

  const robustness::ChildResult r = robustness::RunInChild(
      [&] {
        batch::FileList list;
        batch::AddFolderFiles(list, root, "*");
        std::string out;
        for (const std::string& p : list) out += p + "\n";
        return out;
      },
      60s);
  ASSERT_FALSE(r.timed_out) << "collecting a tree with link loops hung";
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.output;
  EXPECT_EQ(r.output, root + "/a/b/c.txt\n" + root + "/x.txt\n");

  // The loops themselves in the list are named, not followed.
  batch::FileList list{root + "/x.txt", root + "/loop1", root + "/a/b/up/x.txt", root + "/a/self/b/c.txt"};
  const robustness::ChildResult replaced = robustness::RunInChild(
      [&] {
        batch::FileList copy = list;
        return Replace(copy, false).summary;
      },
      60s);
  ASSERT_FALSE(replaced.timed_out);
  EXPECT_NE(replaced.output.find(root + "/loop1\r\n"), std::string::npos) << replaced.output;
  EXPECT_EQ(ReadFile(root + "/x.txt"), "new x\r\n");
  EXPECT_EQ(ReadFile(root + "/a/b/c.txt"), "new c\r\n");
}

}  // namespace
