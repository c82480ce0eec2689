// zorvan-batch rename, run in-process on temporary folders.
#include <gtest/gtest.h>

#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::FileNames;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(RenameCommand, GivesNumbersInListOrderAndNewExtensions) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;  // the new names of archive.tar.gz, README, x.txt (list order)
  };
  const Case cases[] = {
      {{"--prefix", "img"}, {"img000.gz", "img001", "img002.txt"}},
      {{"--new-ext", "htm"}, {"archive.tar.htm", "README.htm", "x.htm"}},
      {{"--prefix", "p", "--new-ext", "jpg"}, {"p000.jpg", "p001.jpg", "p002.jpg"}},
      {{"--prefix= 写真 "}, {" 写真 000.gz", " 写真 001", " 写真 002.txt"}},  // used as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    const std::vector<std::string> old_names = {"archive.tar.gz", "README", "x.txt"};
    for (const std::string& name : old_names) WriteFile(dir / name, "content of " + name);
    std::vector<std::string> args = {"rename"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.path());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "変更終了\n");
    std::vector<std::string> sorted = c.names;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(FileNames(dir.path()), sorted);
    for (std::size_t i = 0; i < old_names.size(); ++i) {
      EXPECT_EQ(ReadFile(dir / c.names[i]), "content of " + old_names[i]);
    }
  }
}

TEST(RenameCommand, NamesReadOnlySourcesAndTakenNamesWithStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");
  WriteFile(dir / "c.txt", "c");
  WriteFile(dir / "taken/c.htm", "keep me");
  WriteFile(dir / "taken/c.txt", "c2");
  clitest::MakeReadOnly(dir / "b.txt");
  const CliResult r = RunCli({"rename", "--new-ext", "htm", "--ext", "txt", dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "変更終了\n\n" + (dir / "taken/c.txt") +
                       "\n以上のファイルは新しい名前のファイルが既にあるため、名前を変えていません。\n\n" +
                       (dir / "b.txt") +
                       "\n以上のファイルは読み取り専用のため、\nディスク上にまだ残っています\n");
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{"a.htm", "b.htm", "b.txt", "c.htm", "taken/c.htm", "taken/c.txt"}));
  EXPECT_EQ(ReadFile(dir / "taken/c.htm"), "keep me");
}

TEST(RenameCommand, RefusesMissingChoicesBeforeTouchingFiles) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"rename", dir.path()}, "何もチェックされていません\n"},
      {{"rename", "--prefix", " ", dir.path()}, "ファイル名が入力されていません\n"},
      {{"rename", "--prefix", "p", "--new-ext", "", dir.path()}, "拡張子が入力されていません\n"},
      {{"rename", "--prefix", "p", dir / "none"}, "ファイルが登録されていません\n"},
      {{"rename", "--prefix", "p"}, "PATH が指定されていません\n" + see_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"a.txt"});
  }
}

TEST(RenameCommand, AFailureThatEndsTheRunGivesStatus1AndNoSummary) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  // The prefix names a folder that does not exist, so the copy cannot be created.
  const CliResult r = RunCli({"rename", "--prefix", "nosuch/p", dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ファイル " + (dir / "nosuch/p000.txt") + " を作成できません\n");
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"a.txt"});
}

}  // namespace
