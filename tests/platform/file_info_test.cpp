// Existence tests, the read-only rule by mode bits, and deletion.
#include "platform/file_info.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <vector>

#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::MakeFolder;
using testsupport::MakeSymlink;
using testsupport::SetReadOnly;
using testsupport::TempDir;
using testsupport::WriteFile;

#ifndef _WIN32
// Returns the permission bits together with set-user-ID, set-group-ID and sticky, without the file
// type. ASSERT cannot be used in a function that returns a value, so after a failed stat the
// zeroed structure yields 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}
#endif

TEST(FileInfo, TellsFilesFoldersAndLinksApart) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  MakeFolder(dir / "folder");
  struct Case {
    std::string path;
    bool file, folder, link;
  };
  // Not const, because the link cases are added below once the system has proved able to make
  // links.
  std::vector<Case> cases = {
      {dir / "file", true, false, false},    {dir / "folder", false, true, false},
      {dir / "gone", false, false, false},   {dir / "file/", false, false, false},  // no folder to look into
      {dir / "folder/", false, true, false}, {"", false, false, false},
  };
  // Where the system makes no links (Wine), the other cases still count.
  if (MakeSymlink(dir / "file", dir / "link_file")) {
    ASSERT_TRUE(MakeSymlink(dir / "folder", dir / "link_folder"));
    ASSERT_TRUE(MakeSymlink(dir / "gone", dir / "link_broken"));
    // FileExists and DirectoryExists answer for the target, IsSymlink for the link itself. That is
    // why the broken link is neither file nor folder and yet a link.
    cases.insert(cases.end(), {{dir / "link_file", true, false, true},
                               {dir / "link_folder", false, true, true},
                               {dir / "link_broken", false, false, true}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.file);
    EXPECT_EQ(DirectoryExists(c.path), c.folder);
    EXPECT_EQ(IsSymlink(c.path), c.link);
  }
}

TEST(IsReadOnly, MeansNoWriteBitForAnyoneEvenForRoot) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no mode bits; the test of the read-only attribute below covers Windows";
#else
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "x");
  // One write bit is enough, whoever it belongs to: 0020 counts as writable although the owner may
  // not write, and 0555 as read-only. The test user's own rights play no part.
  const std::pair<mode_t, bool> cases[] = {{0644, false}, {0444, true},  {0400, true},  {0000, true},
                                           {0200, false}, {0020, false}, {0002, false}, {0555, true}};
  for (const auto& [mode, read_only] : cases) {
    // The trace prints the mode in decimal, so 0644 appears as 420.
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_EQ(IsReadOnly(path), read_only);
  }
  // A missing file is reported as not read-only, so false does not prove that the file exists.
  EXPECT_FALSE(IsReadOnly(dir / "missing"));
#endif
}

TEST(IsReadOnly, FollowsTheAttributeAndSetNormalAttributesClearsIt) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "x");
  EXPECT_FALSE(IsReadOnly(path));
  SetReadOnly(path);
  EXPECT_TRUE(IsReadOnly(path));
  SetNormalAttributes(path);
  EXPECT_FALSE(IsReadOnly(path));
  EXPECT_FALSE(IsReadOnly(dir / "missing"));
}

TEST(SetNormalAttributes, GivesTheOwnerWriteAccessAndKeepsTheRest) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no mode bits to keep";
#else
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  SetNormalAttributes(path);
  EXPECT_FALSE(IsReadOnly(path));
  // Only the owner's write bit is added: 0444 plus 0200 gives 0644.
  EXPECT_EQ(ModeOf(path), 0644u);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  SetNormalAttributes(path);
  // A mode that already lets the owner write stays as it is. Setting a fixed 0644 would pass the
  // check above but fail here, by giving others read access.
  EXPECT_EQ(ModeOf(path), 0640u);
  SetNormalAttributes(dir / "missing");  // no report, no crash
#endif
}

TEST(DeleteFile, RemovesWritableFilesAndLinksOnly) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  WriteFile(dir / "read_only", "x");
  SetReadOnly(dir / "read_only");
  MakeFolder(dir / "folder");
  // The link leads to the read-only file, so its deletion further down also shows that the state
  // of the target does not protect a link.
  const bool links = MakeSymlink(dir / "read_only", dir / "link");  // none under Wine

  EXPECT_TRUE(DeleteFile(dir / "plain"));
  EXPECT_FALSE(FileExists(dir / "plain"));
  EXPECT_FALSE(DeleteFile(dir / "read_only"));  // stays on disk, even for root
  EXPECT_TRUE(FileExists(dir / "read_only"));
  // The folder is empty, so a call that also removes empty folders, as std::filesystem::remove
  // does, would fail this check.
  EXPECT_FALSE(DeleteFile(dir / "folder"));
  EXPECT_TRUE(DirectoryExists(dir / "folder"));
  EXPECT_FALSE(DeleteFile(dir / "missing"));
  if (links) {
    EXPECT_TRUE(DeleteFile(dir / "link"));  // the link goes, its target stays
    EXPECT_FALSE(IsSymlink(dir / "link"));
  }
  EXPECT_TRUE(FileExists(dir / "read_only"));

  // The same file that was refused above can be deleted once its write bit is back. Callers that
  // mean to delete read-only files have to make this call first.
  SetNormalAttributes(dir / "read_only");
  EXPECT_TRUE(DeleteFile(dir / "read_only"));
}

}  // namespace
}  // namespace platform
