// Existence tests, the read-only rule by mode bits, and deletion.
#include "platform/file_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(FileInfo, TellsFilesFoldersAndLinksApart) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link_file").c_str()), 0);
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link_folder").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "link_broken").c_str()), 0);
  struct Case {
    std::string path;
    bool file, folder, link;
  };
  const Case cases[] = {
      {dir / "file", true, false, false},        {dir / "folder", false, true, false},
      {dir / "link_file", true, false, true},    {dir / "link_folder", false, true, true},
      {dir / "link_broken", false, false, true}, {dir / "gone", false, false, false},
      {dir / "file/", false, false, false},  // a file is no folder to look into
      {dir / "folder/", false, true, false},     {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.file);
    EXPECT_EQ(DirectoryExists(c.path), c.folder);
    EXPECT_EQ(IsSymlink(c.path), c.link);
  }
}

TEST(IsReadOnly, MeansNoWriteBitForAnyoneEvenForRoot) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "x");
  const std::pair<mode_t, bool> cases[] = {{0644, false}, {0444, true},  {0400, true},  {0000, true},
                                           {0200, false}, {0020, false}, {0002, false}, {0555, true}};
  for (const auto& [mode, read_only] : cases) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_EQ(IsReadOnly(path), read_only);
  }
  EXPECT_FALSE(IsReadOnly(dir / "missing"));
}

TEST(SetNormalAttributes, GivesTheOwnerWriteAccessAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  SetNormalAttributes(path);
  EXPECT_FALSE(IsReadOnly(path));
  EXPECT_EQ(ModeOf(path), 0644u);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  SetNormalAttributes(path);
  EXPECT_EQ(ModeOf(path), 0640u);
  SetNormalAttributes(dir / "missing");  // no report, no crash
}

TEST(DeleteFile, RemovesWritableFilesAndLinksOnly) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  WriteFile(dir / "read_only", "x");
  ASSERT_EQ(chmod((dir / "read_only").c_str(), 0444), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "read_only").c_str(), (dir / "link").c_str()), 0);

  EXPECT_TRUE(DeleteFile(dir / "plain"));
  EXPECT_FALSE(FileExists(dir / "plain"));
  EXPECT_FALSE(DeleteFile(dir / "read_only"));  // stays on disk, even for root
  EXPECT_TRUE(FileExists(dir / "read_only"));
  EXPECT_FALSE(DeleteFile(dir / "folder"));
  EXPECT_TRUE(DirectoryExists(dir / "folder"));
  EXPECT_FALSE(DeleteFile(dir / "missing"));
  EXPECT_TRUE(DeleteFile(dir / "link"));  // the link goes, its target stays
  EXPECT_FALSE(IsSymlink(dir / "link"));
  EXPECT_TRUE(FileExists(dir / "read_only"));

  SetNormalAttributes(dir / "read_only");
  EXPECT_TRUE(DeleteFile(dir / "read_only"));
}

}  // namespace
}  // namespace platform
