// Writes that fail part-way, made to fail for real: a file-size limit set in a child process (writes past it
// fail with EFBIG, as on a full disk), and a folder that the child may not write. Whatever the operation was
// doing, the user's file keeps every byte it had, no half-written working file stays behind, and the
// failure is reported with the path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/operations.h"
#include "platform/errors.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using robustness::ChildResult;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Returns a CR LF text of n numbered lines that each hold word (20 bytes a line for "old").
std::string Lines(int n, const std::string& word) {
  std::string text;
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "line %03d %s value\r\n", i, word.c_str());
    text += line;
  }
  return text;
}

// How a child is set up before it works.
struct Limits {
  long long file_size = 0;    // largest file it may write; 0 for no limit
  bool unprivileged = false;  // it leaves root first, so that permission bits bind it
};

// Applies limits in the child.
void Enter(const Limits& limits) {
  if (limits.unprivileged) robustness::DropRoot();
  if (limits.file_size > 0) robustness::LimitFileSize(limits.file_size);
}

// Replaces "old" in the files of list in a child; its output is the summary, or the message of the failure
// that ended the run.
ChildResult ReplaceInChild(const batch::FileList& list, const batch::ReplaceOptions& options,
                           const Limits& limits) {
  return robustness::RunInChild(
      [&] {
        Enter(limits);
        batch::FileList copy = list;
        regex::TAWKStr awk;
        return batch::ReplaceText(copy, options, awk).summary;
      },
      60s);
}

// Renames the files of list in a child, as RenameFiles with options does.
ChildResult RenameInChild(const batch::FileList& list, const batch::RenameOptions& options,
                          const Limits& limits) {
  return robustness::RunInChild(
      [&] {
        Enter(limits);
        batch::FileList copy = list;
        return batch::RenameFiles(copy, options).summary;
      },
      60s);
}

batch::ReplaceOptions Replacing(const std::string& replacement, bool backup) {
  batch::ReplaceOptions options;
  options.search = "old";
  options.replacement = replacement;
  options.backup = backup;
  return options;
}

std::string WriteErrorOf(const std::string& path) { return platform::EWriteError(path).what(); }
std::string CreateErrorOf(const std::string& path) { return platform::EFCreateError(path).what(); }

TEST(FailedWrite, FileSizeLimitMidwayLeavesTheFileAndItsBackupAsTheyWere) {
  struct Case {
    const char* what;
    int lines;                // 20 bytes each
    const char* replacement;  // makes the text longer or shorter
    bool backup;
    bool hard_link;     // a second name shares the file
    long long limit;    // between the old size and the size that the failing write needs
    bool backup_fails;  // the backup copy is what runs into the limit
  };
  const Case cases[] = {
      {"the new text grows past the limit", 200, "much longer replacement", false, false, 6000, false},
      {"the new text of a hard-linked file", 200, "much longer replacement", false, true, 6000, false},
      {"the backup copy runs into the limit", 400, "x", true, false, 5000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "data.txt";
    const std::string original = Lines(c.lines, "old");
    WriteFile(path, original);
    // A backup from an earlier run, which a failed copy must not destroy.
    const std::string earlier_backup = "backup of an earlier run\r\n";
    WriteFile(path + ".bak", earlier_backup);
    if (c.hard_link) {
      ASSERT_EQ(link(path.c_str(), (dir / "other-name.txt").c_str()), 0);
    }

    const ChildResult r = ReplaceInChild({path}, Replacing(c.replacement, c.backup), {c.limit, false});

    ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.timed_out ? " (timed out)" : "");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.output, WriteErrorOf(c.backup_fails ? path + ".bak" : path));
    EXPECT_EQ(ReadFile(path), original);
    if (c.hard_link) {
      EXPECT_EQ(ReadFile(dir / "other-name.txt"), original);
    }
    EXPECT_EQ(ReadFile(path + ".bak"), earlier_backup);
    EXPECT_EQ(robustness::WorkingFilesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(FailedWrite, CopyToANewNameThatRunsIntoTheLimitIsRemovedAndTheSourceStays) {
  TempDir dir;
  const std::string path = dir / "photo.txt";
  const std::string original = Lines(400, "old");
  WriteFile(path, original);
  batch::RenameOptions options;
  options.rename_file = true;
  options.prefix = "img";

  const ChildResult r = RenameInChild({path}, options, {5000, false});

  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.output, WriteErrorOf(dir / "img000.txt"));
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_FALSE(std::filesystem::exists(dir / "img000.txt"));
}

TEST(FailedWrite, FolderWithoutWritePermission) {
  // The folder takes no new file, so there is no room for a backup or for the new text beside the file; the
  // file itself stays writable.
  struct Case {
    const char* what;
    bool backup;
    long long limit;
    bool written;         // the file holds the new text afterwards
    std::string message;  // "" for a run that ends normally
  };
  const std::string new_text = Lines(200, "much longer replacement");
  const Case cases[] = {
      // The backup cannot be created: the file is named in the summary and left alone.
      {"with a backup", true, 0, false, ""},
      // No backup: the file is written in place, completely.
      {"without a backup", false, 0, true, ""},
      // Written in place, the write runs into the limit: the old text is written back.
      {"without a backup, the write in place fails", false, 6000, false, "write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string folder = dir / "locked";
    const std::string path = folder + "/data.txt";
    const std::string original = Lines(200, "old");
    WriteFile(path, original);
    robustness::HandTreeToUnprivileged(dir.path());
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    const ChildResult r =
        ReplaceInChild({path}, Replacing("much longer replacement", c.backup), {c.limit, true});

    ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.timed_out ? " (timed out)" : "");
    if (c.message.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.output;
    } else {
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.output, WriteErrorOf(path));
    }
    EXPECT_EQ(ReadFile(path), c.written ? new_text : original);
    if (c.backup) {
      EXPECT_NE(r.output.find(path + "\r\n"), std::string::npos) << r.output;
      EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    }
    EXPECT_EQ(robustness::WorkingFilesIn(folder), std::vector<std::string>{});
  }
}

TEST(FailedWrite, RenamingInAFolderWithoutWritePermissionEndsTheRunAndKeepsTheSource) {
  TempDir dir;
  const std::string folder = dir / "locked";
  const std::string path = folder + "/photo.txt";
  WriteFile(path, "picture\r\n");
  robustness::HandTreeToUnprivileged(dir.path());
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  batch::RenameOptions options;
  options.change_extension = true;
  options.extension = "jpg";

  const ChildResult r = RenameInChild({path}, options, {0, true});

  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.output, CreateErrorOf(folder + "/photo.jpg"));
  EXPECT_EQ(ReadFile(path), "picture\r\n");
}

}  // namespace
