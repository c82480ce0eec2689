// The disk as a hostile or careless world leaves it: a link or another file put at a path between its read
// and its write, another program writing the file meanwhile, files whose access rests on ACLs, extended
// attributes or another owner, a device that loses written data, interrupts, working files left by a kill,
// and match counts beyond 32 bits. Each case is made for real (real links, real signals, another user)
// wherever the machine allows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "batch/file_list.h"
#include "batch/line_text.h"
#include "batch/operations.h"
#include "batch/safe_replace.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/write_back.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The user and group "nobody" of Debian.
constexpr uid_t kNobody = 65534;

// Returns the status of the file at path as a replacement that read it now would name it.
platform::FileStatus ReadAs(const std::string& path) {
  const std::optional<platform::FileStatus> status = platform::StatusOf(path, true);
  if (!status) throw std::runtime_error("nothing at " + path);
  return *status;
}

// Returns what lstat says about path.
struct stat LinkStat(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("nothing at " + path);
  return st;
}

// Returns the value of the extended attribute name of path, or "(none)".
std::string Attribute(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t got = lgetxattr(path.c_str(), name, value, sizeof value);
  return got < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(got));
}

// Plain replacement of "old" by "NEW", with the backup as given.
batch::ReplaceOptions Replacing(bool backup) {
  batch::ReplaceOptions options;
  options.search = "old";
  options.replacement = "NEW";
  options.backup = backup;
  return options;
}

// Between the read of a file and its write, its path comes to lead elsewhere: a link to another file (in a
// shared folder, for root: to any file), or another file renamed there. The write goes nowhere; the file
// that was read and whatever is at the path now keep their bytes.
TEST(HostileDisk, ALinkOrFileSwappedInAfterTheReadReceivesNothing) {
  struct Case {
    const char* what;
    bool hard_link;  // the file has a second name, so it would be written in place
    bool to_link;    // a link to the victim is put at the path; otherwise another file
  };
  const Case cases[] = {{"a link, one name", false, true},
                        {"a link, written in place", true, true},
                        {"another file, one name", false, false},
                        {"another file, written in place", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "shared.txt";
    const std::string victim = dir / "victim.txt";
    WriteFile(path, "old text\r\n");
    WriteFile(victim, "secret\r\n");
    if (c.hard_link) {
      ASSERT_EQ(link(path.c_str(), (dir / "twin.txt").c_str()), 0);
    }
    const platform::FileStatus read_as = ReadAs(path);
    ASSERT_EQ(rename(path.c_str(), (dir / "moved.txt").c_str()), 0);
    if (c.to_link) {
      ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    } else {
      WriteFile(path, "a new file\r\n");
    }

    EXPECT_EQ(batch::ReplaceContents(path, "NEW text\r\n", "old text\r\n", read_as),
              batch::ReplaceOutcome::kChanged);
    EXPECT_EQ(ReadFile(victim), "secret\r\n");
    EXPECT_EQ(ReadFile(path), c.to_link ? "secret\r\n" : "a new file\r\n");
    EXPECT_EQ(ReadFile(dir / "moved.txt"), "old text\r\n");
    EXPECT_EQ(robustness::WorkingFilesIn(dir.path()), std::vector<std::string>{});
  }
}

// Another program writes the file after it was read: before the write begins, or while the new text is
// being made. The program's line stays, and the file is named as changed instead of replaced.
TEST(HostileDisk, AFileChangedByAnotherProgramAfterTheReadIsNotReplaced) {
  struct Case {
    const char* what;
    bool hard_link;
    bool while_making;  // the line comes while the new text is being made
  };
  const Case cases[] = {{"before the write", false, false},
                        {"while the new text is made", false, true},
                        {"written in place, before the write", true, false},
                        {"written in place, while the new text is made", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "log.txt";
    WriteFile(path, "old text\r\n");
    if (c.hard_link) {
      ASSERT_EQ(link(path.c_str(), (dir / "twin.txt").c_str()), 0);
    }
    const platform::FileStatus read_as = ReadAs(path);
    // Another program's append: its own open, no lock, as a logger writes.
    const auto append = [&] {
      FILE* other = std::fopen(path.c_str(), "ab");
      ASSERT_NE(other, nullptr);
      std::fputs("appended line\r\n", other);
      std::fclose(other);
    };
    if (!c.while_making) append();
    const batch::ReplaceOutcome outcome = batch::ReplaceContentsStreamed(
        path,
        [&](const batch::ContentWriter& write) {
          if (c.while_making) append();
          write("NEW text\r\n");
          return true;
        },
        std::string_view("old text\r\n"), read_as);
    EXPECT_EQ(outcome, batch::ReplaceOutcome::kChanged);
    EXPECT_EQ(ReadFile(path), "old text\r\nappended line\r\n");
    EXPECT_EQ(robustness::WorkingFilesIn(dir.path()), std::vector<std::string>{});
  }
}

// Returns a POSIX access ACL as the kernel stores it in system.posix_acl_access: the owner rw-, user
// `user` rw-, the owning group r--, mask rw-, others ---.
std::string AclWithUser(uid_t user) {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
  };
  const std::uint32_t kVersion = 2;
  const Entry entries[] = {{0x01, 6, 0xFFFFFFFF},   // ACL_USER_OBJ
                           {0x02, 6, user},         // ACL_USER
                           {0x04, 4, 0xFFFFFFFF},   // ACL_GROUP_OBJ
                           {0x10, 6, 0xFFFFFFFF},   // ACL_MASK
                           {0x20, 0, 0xFFFFFFFF}};  // ACL_OTHER
  std::string acl(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

// A file whose access rests on an ACL and that carries an attribute of its own keeps all of it, with its
// owner and group, when it is replaced; the new text is in a new file (renamed into place).
TEST(HostileDisk, ReplacementKeepsAclsAttributesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  TempDir dir;
  const std::string path = dir / "team.txt";
  WriteFile(path, "old text\r\n");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  const std::string acl = AclWithUser(1234);
  if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(path.c_str(), "user.origin", "scanner", 7, 0) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " keeps no ACLs or user attributes";
  }
  const struct stat before = LinkStat(path);

  batch::FileList list{path};
  regex::TAWKStr awk;
  const batch::ReplaceReport report = batch::ReplaceText(list, Replacing(false), awk);
  EXPECT_EQ(report.summary, "置換終了");
  EXPECT_EQ(ReadFile(path), "NEW text\r\n");
  const struct stat after = LinkStat(path);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(path, "user.origin"), "scanner");
}

// A user who may write another user's file, but not give files away, replaces it: a rename would make
// the file theirs (and their group's), so it is written in place and keeps its owner, group and inode.
TEST(HostileDisk, AFileWhoseOwnerCannotBeKeptIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  TempDir dir;
  const std::string folder = dir / "shared";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/root.txt";
  WriteFile(path, "old text\r\n");
  robustness::HandTreeToUnprivileged(dir.path());
  ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const struct stat before = LinkStat(path);

  const robustness::ChildResult r = robustness::RunInChild(
      [&] {
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        robustness::DropRoot();
        batch::FileList list{path};
        regex::TAWKStr awk;
        return batch::ReplaceText(list, Replacing(false), awk).summary;
      },
      1min);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.output;
  EXPECT_EQ(r.output, "置換終了");
  EXPECT_EQ(ReadFile(path), "NEW text\r\n");
  const struct stat after = LinkStat(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, 0u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(robustness::WorkingFilesIn(folder), std::vector<std::string>{});
}

// A device that loses written data makes the flush at the end of the run fail (a write-back error
// reported by syncfs); no such device can be made on demand, so the flush is told to fail. The run ends
// with the failure, naming every file that may not be on the disk, instead of reporting success.
TEST(HostileDisk, AFailedFlushEndsTheRunNamingTheFiles) {
  TempDir dir;
  const std::string a = dir / "a.txt", b = dir / "b.txt";
  WriteFile(a, "old a\r\n");
  WriteFile(b, "old b\r\n");
  batch::FileList list{a, b};
  regex::TAWKStr awk;
  platform::FailFlushesForTesting(true);
  try {
    batch::ReplaceText(list, Replacing(false), awk);
    ADD_FAILURE() << "the run reported success";
  } catch (const platform::EFlushError& e) {
    EXPECT_EQ(e.Paths(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(std::string(e.what()), "ファイル " + b +
                                         " はディスクに書き込まれていない可能性があります\nファイル " + a +
                                         " はディスクに書き込まれていない可能性があります");
  }
  platform::FailFlushesForTesting(false);
  EXPECT_EQ(list, (batch::FileList{a, b}));
}

// Starts a replacement of the large file at path in a child and returns its id once the working file
// beside it exists (the write is under way).
pid_t StartLongReplacement(const std::string& path) {
  const pid_t pid = robustness::StartChild([path] {
    batch::FileList list{path};
    regex::TAWKStr awk;
    batch::ReplaceText(list, Replacing(false), awk);
  });
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (int i = 0; i < 20000 && robustness::WorkingFilesIn(folder).empty(); ++i)
    std::this_thread::sleep_for(1ms);
  return pid;
}

// An interrupt in the middle of a replacement removes the working file, leaves the file whole (old or new)
// and ends the run with 128 + the signal's number, as a shell expects.
TEST(HostileDisk, AnInterruptRemovesTheWorkingFileAndEndsWith128PlusItsNumber) {
  std::string old_text;
  for (int i = 0; i < 400000; ++i)
    old_text += i % 1000 == 0 ? "line old value here\r\n" : "line the value here\r\n";
  std::string new_text = old_text;
  for (std::size_t at = new_text.find("old"); at != std::string::npos; at = new_text.find("old", at)) {
    new_text.replace(at, 3, "NEW");
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    const std::string path = dir / "big.txt";
    WriteFile(path, old_text);
    const pid_t pid = StartLongReplacement(path);
    ASSERT_EQ(kill(pid, signal_number), 0);
    const robustness::ChildResult r = robustness::WaitChild(pid);
    // A run that finished before the signal came proves nothing about the signal but must be whole too.
    if (r.exited && r.exit_code == 0) {
      EXPECT_TRUE(ReadFile(path) == new_text);
    } else {
      EXPECT_TRUE(r.exited) << "killed by signal " << r.signal;
      EXPECT_EQ(r.exit_code, 128 + signal_number);
      const std::string now = ReadFile(path);
      EXPECT_TRUE(now == old_text || now == new_text);
    }
    EXPECT_EQ(robustness::WorkingFilesIn(dir.path()), std::vector<std::string>{});
  }
}

// Working files that a killed run left (SIGKILL reaches no handler) are never listed as the user's files,
// and a later run in their folder removes them once stale; a fresh one, or one a run holds, stays.
TEST(HostileDisk, WorkingFilesLeftByAKillAreNotListedAndGoOnceStale) {
  TempDir dir;
  const std::string path = dir / "a.txt";
  WriteFile(path, "old text\r\n");
  const std::string stale = dir / ".zorvan-Ab12Cd";
  const std::string fresh = dir / ".zorvan-Ef34Gh";
  WriteFile(stale, "half a text");
  WriteFile(fresh, "another run's text");
  const struct timespec long_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), long_ago, 0), 0);

  std::vector<std::string> collected;
  batch::CollectFiles(collected, dir.path(), "*.*", 1);
  EXPECT_EQ(std::count(collected.begin(), collected.end(), path), 1);
  EXPECT_EQ(std::count(collected.begin(), collected.end(), stale), 0);
  EXPECT_EQ(std::count(collected.begin(), collected.end(), fresh), 0);

  batch::FileList list{path};
  regex::TAWKStr awk;
  batch::ReplaceText(list, Replacing(true), awk);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(ReadFile(path), "NEW text\r\n");
}

// Counts are 64 bits from the engine to the report: 2^32 matches must neither wrap to 0 (which the
// whole-file path reads as "nothing replaced" and answers by writing the original text after the new one)
// nor turn negative beyond 2^31. No text of 4 G matches is made: the types say it.
TEST(HostileDisk, MatchCountsAre64BitsFromTheEngineToTheReport) {
  using Sink = const std::function<void(std::string_view)>&;
  static_assert(
      std::is_same_v<decltype(std::declval<regex::TAWKStr&>().ReplaceAllTo("", "", std::declval<Sink>())),
                     std::int64_t>);
  static_assert(std::is_same_v<decltype(std::declval<regex::TAWKStr&>().ReplaceAllInto(
                                   "", "", std::declval<std::string&>())),
                               std::int64_t>);
  static_assert(std::is_same_v<decltype(std::declval<regex::TAWKStr&>().ForEachMatch("", {})), std::int64_t>);
  static_assert(
      std::is_same_v<decltype(batch::ReplacePlainTo("", "", "", std::declval<Sink>())), std::int64_t>);
  static_assert(std::is_same_v<decltype(batch::ReplacePlainInto("", "", "", std::declval<std::string&>())),
                               std::int64_t>);
  static_assert(
      std::is_same_v<decltype(batch::ReplaceReport::counts)::value_type::second_type, std::int64_t>);
  regex::MatchCount count = 0;
  count += regex::MatchCount{1} << 32;
  EXPECT_NE(count, 0);
}

}  // namespace
