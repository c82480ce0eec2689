// zorvan-batch wipe: the question on a terminal, --yes without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::FileNames;
using clitest::RunCli;
using testsupport::TempDir;
using testsupport::WriteFile;

// Fills dir with a plain, a read-only and a nested file.
void MakeFiles(const TempDir& dir) {
  // The three files differ on purpose: "a.txt" holds text, "b.txt" is empty as well as read-only,
  // and "sub/c.txt" lies one folder down. A run that counts 3 deletions has therefore dealt with
  // each of these conditions.
  WriteFile(dir / "a.txt", "secret");
  WriteFile(dir / "b.txt", "");
  WriteFile(dir / "sub/c.txt", "more");
  // This must come after the write above, because a read-only file could not be filled any more.
  clitest::MakeReadOnly(dir / "b.txt");
}

// Tests compare this with the result of FileNames as whole vectors, so the order counts too. The
// folder "sub" appears only as the prefix of its file, written with "/".
const std::vector<std::string> kAllFiles = {"a.txt", "b.txt", "sub/c.txt"};

TEST(WipeCommand, DeletesEveryFileWithYes) {
  TempDir dir;
  MakeFiles(dir);
  const CliResult r = RunCli({"wipe", "--yes", dir.path()});
  EXPECT_EQ(r.status, 0);
  // The read-only and the empty file count like the plain one, so the figures are 3 and 3, with
  // nothing left over in the last two.
  EXPECT_EQ(r.out, "削除終了\n" + Figures(3, 3, "削除 3 ファイル", 0, 0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});
}

TEST(WipeCommand, NeedsYesWithoutATerminal) {
  TempDir dir;
  MakeFiles(dir);
  std::istringstream answer("y\n");
  cli::Console console;
  // Only the stream is set here. The test relies on a fresh Console not claiming to be a terminal,
  // and the stream has to outlive the call because the console keeps just a pointer to it.
  console.input = &answer;  // an answer is there, but no terminal to ask on
  const CliResult r = RunCli({"wipe", dir.path()}, console);
  // In these tests status 2 means that the command was refused or called off with the files
  // untouched, 1 that it ran but passed something over, and 0 that it did all it was asked.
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
  // Spaces around the answer and its case do not matter, "yes" counts like "y", and "y" is enough
  // even when the input ends without a line break. "yy" shows that the first letter alone does not
  // decide, and a bare Enter takes the default N.
  const Case cases[] = {{"y\n", true}, {"Y\n", true}, {" yes \n", true}, {"y", true},      {"n\n", false},
                        {"\n", false}, {"", false},   {"yy\n", false},   {"はい\n", false}};
  for (const Case& c : cases) {
    // PrintToString shows the line break as an escape, which keeps the cases "" and "\n" apart in
    // a failure message.
    SCOPED_TRACE(testing::PrintToString(c.answer));
    TempDir dir;
    // Each case needs its own folder, since an accepted answer empties it.
    MakeFiles(dir);
    std::istringstream answer(c.answer);
    cli::Console console;
    console.input = &answer;
    console.input_is_terminal = true;
    const CliResult r = RunCli({"wipe", dir.path()}, console);
    const std::string question = "本当に消しますよ？ [y/N] ";
    if (c.deletes) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "削除終了\n" + Figures(3, 3, "削除 3 ファイル", 0, 0));
      // The question goes to the error stream, so the normal output holds nothing but the result.
      EXPECT_EQ(r.err, question);
      EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      // Someone who types "n" and Enter has already moved the cursor to the next line. For the
      // answer "" the input ends at once, so the program adds the line break itself: question,
      // "\n", then the message.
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
  // The only path does not exist, so the list stays empty. Although a terminal and a "y" are
  // ready, the exact text expected below contains no question.
  const CliResult r = RunCli({"wipe", dir / "none"}, console);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "ファイルまたはフォルダ " + (dir / "none") + " が見つかりません\nファイルが登録されていません\n");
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
  // Options are read only up to the first path. "--yes" stands behind "a.txt" here, so it is taken
  // as a second path and the question is still asked.
  const CliResult asked = RunCli({"wipe", dir / "a.txt", "--yes"}, console);
  EXPECT_EQ(asked.status, 2);
  // Run from elsewhere, the relative name "--yes" names nothing, and says so.
  EXPECT_EQ(asked.err, "ファイルまたはフォルダ --yes が見つかりません\n本当に消しますよ？ [y/N] 削除を中止しました。\n");
  const std::vector<std::string> all = {"--yes", "a.txt", "b.txt", "sub/c.txt"};
  EXPECT_EQ(FileNames(dir.path()), all);

  // Without a terminal nobody can answer, and the name gives no answer either.
  const CliResult script = clitest::RunProgram({"wipe", "a.txt", "--yes"}, "", dir.path());
  // This run starts inside the folder, so "a.txt" and "--yes" both name real files. It still ends
  // in a refusal, and the next check shows that neither file was deleted.
  EXPECT_EQ(script.status, 2);
  EXPECT_EQ(FileNames(dir.path()), all);

  // After "--" the name is a path; --yes before it is the answer.
  const CliResult named = clitest::RunProgram({"wipe", "--yes", "--", "--yes"}, "", dir.path());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "削除終了\n" + Figures(1, 1, "削除 1 ファイル", 0, 0));
  // Only the file called "--yes" has gone, which leaves exactly the three files of MakeFiles.
  EXPECT_EQ(FileNames(dir.path()), kAllFiles);
}

TEST(WipeCommand, NeverReachesOutOfTheFolderThroughALink) {
  TempDir dir;
  WriteFile(dir / "in/own.txt", "own");
  WriteFile(dir / "out/secret.txt", "secret");
  // The read-only state serves as a tell-tale: the permission check at the end would notice if
  // wipe had cleared it through the link.
  clitest::MakeReadOnly(dir / "out/secret.txt");
  // A relative target is resolved from the folder of the link, so "../out" leads from "in" to its
  // neighbour "out".
  if (!testsupport::MakeSymlink("../out/secret.txt", dir / "in/to-secret.txt")) {
    GTEST_SKIP() << "this system makes no symbolic links (Wine does not)";
  }
  ASSERT_TRUE(testsupport::MakeSymlink("own.txt", dir / "in/to-own.txt"));
  const std::string in = dir / "in";

  // "secret" contains the letter "e" and would become "sEcrEt" if the link were followed. "own"
  // has none, so the file inside the folder keeps its text for the wipe below.
  const CliResult replaced = RunCli({"replace", "--no-backup", "e", "E", in});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(replaced.err, "リンク " + in +
                              "/to-secret.txt は指定したフォルダの外のファイルを指すため、"
                              "登録しませんでした\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "out/secret.txt"), "secret");

  const CliResult wiped = RunCli({"wipe", "--yes", in});
  EXPECT_EQ(wiped.status, 1);
  // The outside link is turned away while the list is built, so both commands give the same
  // message.
  EXPECT_EQ(wiped.err, replaced.err);
  // "to-own.txt" points inside the folder, so it does enter the list and is then passed over. That
  // gives one deletion and one file left, while "to-secret.txt" never entered the list and is not
  // counted.
  EXPECT_EQ(wiped.out, "削除終了\n\n" + in +
                           "/to-own.txt\n"
                           "以上はシンボリックリンクのため、リンク先を上書きせずに残しました。\n" +
                           Figures(1, 1, "削除 1 ファイル", 1, 0));
  EXPECT_EQ(testsupport::ReadFile(dir / "out/secret.txt"), "secret");
  EXPECT_FALSE(std::filesystem::exists(dir / "in/own.txt"));
  // By now the target "own.txt" is gone and the link dangles. is_symlink looks at the link itself,
  // whereas exists would follow it and answer false.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "in/to-own.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "in/to-secret.txt"));
  // Not made writable either.
  const std::string secret = dir / "out/secret.txt";
  // The path is passed as char8_t so that the library reads it as UTF-8 on every system, not in
  // the narrow encoding of the platform.
  const auto perms = std::filesystem::status(std::u8string(secret.begin(), secret.end())).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST(WipeCommand, PassesOverAFileWithOtherNames) {
  TempDir dir;
  const TempDir elsewhere;
  WriteFile(dir / "a.txt", "shared");
  const auto path_of = [](const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); };
  // Both names now share one set of data, so overwriting "a.txt" would destroy "backup.txt" too.
  // The call throws if the link cannot be made, for instance when the two folders lie on different
  // file systems.
  std::filesystem::create_hard_link(path_of(dir / "a.txt"), path_of(elsewhere / "backup.txt"));
  const CliResult r = RunCli({"wipe", "--yes", dir / "a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "削除終了\n\n" + (dir / "a.txt") +
          "\n以上のファイルは別の名前（ハードリンク）からも使われているため、上書きせずに残しました。\n" +
          Figures(0, 0, "削除 0 ファイル", 1, 0));
  EXPECT_EQ(testsupport::ReadFile(elsewhere / "backup.txt"), "shared");
  EXPECT_EQ(testsupport::ReadFile(dir / "a.txt"), "shared");
}

}  // namespace
