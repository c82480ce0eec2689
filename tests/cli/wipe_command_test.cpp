// zorvan-batch wipe: the question on a terminal, --yes without one.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::FileNames;
using clitest::RunCli;
using testsupport::TempDir;
using testsupport::WriteFile;

// Fills dir with a plain, a read-only and a nested file.
void MakeFiles(const TempDir& dir) {
  WriteFile(dir / "a.txt", "secret");
  WriteFile(dir / "b.txt", "");
  WriteFile(dir / "sub/c.txt", "more");
  clitest::MakeReadOnly(dir / "b.txt");
}

const std::vector<std::string> kAllFiles = {"a.txt", "b.txt", "sub/c.txt"};

TEST(WipeCommand, DeletesEveryFileWithYes) {
  TempDir dir;
  MakeFiles(dir);
  const CliResult r = RunCli({"wipe", "--yes", dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "削除終了\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});
}

TEST(WipeCommand, NeedsYesWithoutATerminal) {
  TempDir dir;
  MakeFiles(dir);
  std::istringstream answer("y\n");
  cli::Console console;
  console.input = &answer;  // an answer is there, but no terminal to ask on
  const CliResult r = RunCli({"wipe", dir.path()}, console);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "端末から実行していないため確認できません。削除するには --yes を指定してください\n"
            "使い方は zorvan-batch --help で表示できます。\n");
  EXPECT_EQ(FileNames(dir.path()), kAllFiles);
}

TEST(WipeCommand, AsksOnATerminalAndNeedsY) {
  struct Case {
    std::string answer;
    bool deletes;
  };
  const Case cases[] = {{"y\n", true}, {"Y\n", true}, {" yes \n", true}, {"y", true},      {"n\n", false},
                        {"\n", false}, {"", false},   {"yy\n", false},   {"はい\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.answer));
    TempDir dir;
    MakeFiles(dir);
    std::istringstream answer(c.answer);
    cli::Console console;
    console.input = &answer;
    console.input_is_terminal = true;
    const CliResult r = RunCli({"wipe", dir.path()}, console);
    const std::string question = "本当に消しますよ？ [y/N] ";
    if (c.deletes) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "削除終了\n");
      EXPECT_EQ(r.err, question);
      EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, question + (c.answer.empty() ? "\n" : "") + "削除を中止しました。\n");
      EXPECT_EQ(FileNames(dir.path()), kAllFiles);
    }
  }
}

TEST(WipeCommand, AnEmptyListIsRefusedBeforeAsking) {
  TempDir dir;
  std::istringstream answer("y\n");
  cli::Console console;
  console.input = &answer;
  console.input_is_terminal = true;
  const CliResult r = RunCli({"wipe", dir / "none"}, console);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "ファイルが登録されていません\n");
}

TEST(WipeCommand, AFileNamedLikeAnOptionAfterAPathIsAPathNotAnAnswer) {
  TempDir dir;
  MakeFiles(dir);
  WriteFile(dir / "--yes", "mine");
  // What `zorvan-batch wipe a.txt *` gives in that folder: the name "--yes" follows the first path.
  std::istringstream answer("n\n");
  cli::Console console;
  console.input = &answer;
  console.input_is_terminal = true;
  const CliResult asked = RunCli({"wipe", dir / "a.txt", "--yes"}, console);
  EXPECT_EQ(asked.status, 2);
  EXPECT_EQ(asked.err, "本当に消しますよ？ [y/N] 削除を中止しました。\n");
  const std::vector<std::string> all = {"--yes", "a.txt", "b.txt", "sub/c.txt"};
  EXPECT_EQ(FileNames(dir.path()), all);

  // Without a terminal nobody can answer, and the name gives no answer either.
  const CliResult script = clitest::RunProgram({"wipe", "a.txt", "--yes"}, "", dir.path());
  EXPECT_EQ(script.status, 2);
  EXPECT_EQ(FileNames(dir.path()), all);

  // After "--" the name is a path; --yes before it is the answer.
  const CliResult named = clitest::RunProgram({"wipe", "--yes", "--", "--yes"}, "", dir.path());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "削除終了\n");
  EXPECT_EQ(FileNames(dir.path()), kAllFiles);
}

}  // namespace
