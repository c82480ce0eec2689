// Working files: what an interrupt needs of them, and what they take over from the file they replace.
#include "platform/temp_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/errors.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::EntryExists;
using testsupport::TempDir;
using testsupport::WriteFile;

// An interrupt deletes the working files by name while the run still writes them; other opens stay out.
TEST(TempFile, IsDeletedByNameWhileTheRunHoldsIt) {
  TempDir dir;
  const std::string path = [&] {
    TempFile temp = TempFile::InFolder(dir.path(), kWorkingFilePrefix);
    EXPECT_TRUE(temp.IsOpen());
    temp.file().Write("half of it");
    EXPECT_FALSE(File::OpenToReplace(temp.Path()).IsOpen());
    EXPECT_THROW(File::OpenRead(temp.Path(), ShareMode::kShareRead), EFOpenError);
    EXPECT_TRUE(RemoveEntry(temp.Path()));
    temp.file().Write(", still writable");
    return temp.Path();
  }();
  EXPECT_FALSE(EntryExists(path));
}

// Replaces the file at target with text through a working file that takes the file's access first; returns
// the status of the file replaced, as it was just before.
FileStatus ReplaceTakingAccess(const std::string& target, const std::string& text) {
  File old = File::OpenToReplace(target);
  EXPECT_TRUE(old.IsOpen());
  TempFile temp = TempFile::Beside(target, target);
  EXPECT_TRUE(temp.IsOpen());
  temp.file().Write(text);
  EXPECT_TRUE(temp.TakeAccessOf(old));
  const FileStatus before = old.Status();
  temp.Replace(target, std::move(old));
  return before;
}

// A working file that is to take the place of a file takes what controls access to it and the attributes
// that describe it (Linux: the permission bits; Windows: the access control list and the hidden attribute).
TEST(TempFile, TakesTheAccessOfTheFileItReplaces) {
  TempDir dir;
  const std::string target = dir / "a.txt";
  WriteFile(target, "old");
#ifdef _WIN32
  const std::wstring wide = std::filesystem::path(std::u8string(target.begin(), target.end())).wstring();
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
#else
  std::filesystem::permissions(target, std::filesystem::perms(0640));
#endif
  const FileStatus before = ReplaceTakingAccess(target, "new");
  const std::optional<FileStatus> after = StatusOf(target, true);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->permissions, before.permissions);
  EXPECT_EQ(testsupport::ReadFile(target), "new");
#ifdef _WIN32
  EXPECT_NE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
#endif
}

#ifndef _WIN32
// The working file takes the owner and the group of the file it replaces, as far as the user may give them:
// another user's file (only for an administrator), a file of another group of one's own, and one's own file.
TEST(TempFile, TakesTheOwnerAndGroupOfTheFileItReplaces) {
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
  };
  const Case cases[] = {{"another user's", 12345, 23456},
                        {"another group", geteuid(), 23456},
                        {"one's own", geteuid(), getegid()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (geteuid() != 0 && (c.owner != geteuid() || c.group != getegid())) continue;
    TempDir dir;
    const std::string target = dir / "a.txt";
    WriteFile(target, "old");
    ASSERT_EQ(chown(target.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ReplaceTakingAccess(target, "new");
    const std::optional<FileStatus> after = StatusOf(target, true);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->owner, c.owner);
    EXPECT_EQ(after->group, c.group);
    EXPECT_EQ(after->permissions, 0640u);
    EXPECT_EQ(testsupport::ReadFile(target), "new");
  }
}
#endif

}  // namespace
}  // namespace platform
