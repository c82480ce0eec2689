// zorvan-batch.exe as a Windows user runs it: drive paths and Japanese names, creation times, and files
// that another program holds.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "platform/file_time.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::RunCli;
using clitest::RunProgram;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// 表 and ソ in code page 932 end in the byte of "\", which a replacement of "\" must leave alone.
constexpr char kHyo[] = "\x95\x5C";
constexpr char kSo[] = "\x83\x5C";

TEST(Windows, ReplaceKeepsDoubleByteCharactersInAJapaneseNamedFileUnderADrivePath) {
  TempDir dir;
  const std::string folder = dir / "データ";
  const std::string file = folder + "\\表ソ.txt";
  WriteFile(file, std::string(kHyo) + "\\" + kSo + "\n" + kSo + "\\\n");
  ASSERT_EQ(folder.substr(1, 2), ":\\");  // a drive path, as Explorer shows it

  const CliResult r = RunProgram({"replace", "--no-backup", "\\", "/", folder});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "置換終了\n" + Figures(1, 1, "置換 2 箇所", 0, 0));
  EXPECT_EQ(ReadFile(file), std::string(kHyo) + "/" + kSo + "\r\n" + kSo + "/\r\n");
}

// Wine keeps no creation time, so the test checks the value handed to SetFileTime.
TEST(Windows, TouchHandsTheCreationTimeToTheSystem) {
  ASSERT_TRUE(platform::kCanSetCreationTime);
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  const CliResult r = RunCli({"touch", "--created", "2024-03-01 12:34:56", dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "更新終了\n" + Figures(1, 1, "日時の設定 1 件", 0, 0));
  EXPECT_EQ(platform::LastHandedFileTimes().created_ns,
            platform::LocalToUtcNanoseconds({2024, 3, 1, 12, 34, 56, 0}));
}

// The program is another process than the test, whose open without sharing it meets as a sharing
// violation: the file cannot be loaded and leaves the list, named with the files not found.
TEST(Windows, AFileThatAnotherProgramHoldsIsNamedAndLeftAlone) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  WriteFile(dir / "held.txt", "abc");
  CliResult r;
  {
    const platform::File other_program = platform::File::OpenForWrite(dir / "held.txt");
    ASSERT_TRUE(other_program.IsOpen());
    r = RunProgram({"replace", "--no-backup", "b", "x", dir.path()});
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "置換終了\n\n" + (dir / "held.txt") +
                       "\n以上のファイルは見つからないか読み取り専用のため、\nリストから削除しました。\n" +
                       Figures(1, 1, "置換 1 箇所", 0, 1));
  EXPECT_EQ(ReadFile(dir / "held.txt"), "abc");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "axc\r\n");
}

}  // namespace
#endif
