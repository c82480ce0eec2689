// zorvan-batch undo, run in-process and as the built program, each test with a store of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/undo_record.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// No test of this program writes into the real state folder, also those that record runs in passing.
[[maybe_unused]] testing::Environment* const kPrivateStateHome =
    testing::AddGlobalTestEnvironment(new testsupport::PrivateStateHome);

// ListedRuns compares this text byte for byte and skips its length, so it must match the program's
// heading exactly, spaces and line break included.
constexpr char kListHeading[] = "番号  日時                 操作     ファイル数\n";

// Returns the lines of `undo --list` after its heading, each without its time.
std::vector<std::string> ListedRuns() {
  const CliResult listed = RunCli({"undo", "--list"});
  EXPECT_EQ(listed.status, 0);
  std::vector<std::string> runs;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. An
  // empty store prints a message instead of the heading and gives an empty list here.
  if (listed.out.rfind(kListHeading, 0) != 0) return runs;
  std::size_t at = std::strlen(kListHeading);
  while (at < listed.out.size()) {
    const std::size_t end = listed.out.find('\n', at);
    std::string line = listed.out.substr(at, end - at);
    // "N     YYYY-MM-DD HH:MM:SS  op  files": the time is cut out.
    if (line.size() > 27 && line[10] == '-') line.erase(6, 21);
    runs.push_back(line);
    at = end + 1;
  }
  return runs;
}

TEST(UndoCommand, UndoesEachOperationAndListsTheRuns) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  WriteFile(dir / "a.txt", "abc\r\n");
  WriteFile(dir / "b.txt", "b abc\r\n");
  // The three runs get the numbers 1, 2 and 3 in this order, and the list shows the newest first.
  // Each later run works on the files as the one before left them.
  ASSERT_EQ(RunCli({"replace", "--no-backup", "abc", "XY", dir / "a.txt", dir / "b.txt"}).status, 0);
  ASSERT_EQ(RunCli({"touch", "--modified", "2001-02-03 04:05:06", dir / "a.txt"}).status, 0);
  ASSERT_EQ(RunCli({"rename", "--prefix", "n", dir / "a.txt", dir / "b.txt"}).status, 0);
  // Dry runs and find record nothing.
  ASSERT_EQ(RunCli({"replace", "--dry-run", "XY", "Z", dir / "n000.txt"}).status, 0);
  EXPECT_EQ(ListedRuns(), (std::vector<std::string>{"3     rename   2", "2     touch    1", "1     replace  2"}));

  // Without a number, undo takes the newest run, here the rename. The runs are undone from newest
  // to oldest, so a.txt and b.txt have their old names again before the touch and the replace are
  // undone.
  const CliResult renamed_back = RunCli({"undo"});
  EXPECT_EQ(renamed_back.status, 0);
  EXPECT_EQ(renamed_back.out, "取消終了\n" + Figures(2, 2, "復元 2 ファイル", 0, 0));
  EXPECT_EQ(ReadFile(dir / "b.txt"), "b XY\r\n");
  EXPECT_EQ(RunCli({"undo", "2"}).status, 0);
  EXPECT_EQ(RunCli({"undo", "1"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "a.txt"), "abc\r\n");
  EXPECT_EQ(ReadFile(dir / "b.txt"), "b abc\r\n");
  // An undo is recorded as a run itself, with the number of files it restored, and the undone runs
  // stay in the list. Undoing runs 3, 2 and 1 therefore adds runs 4, 5 and 6 with 2, 1 and 2
  // files.
  EXPECT_EQ(ListedRuns(), (std::vector<std::string>{"6     undo     2", "5     undo     1", "4     undo     2",
                                                    "3     rename   2", "2     touch    1", "1     replace  2"}));
}

TEST(UndoCommand, NamesAFileChangedSinceAndEndsWithStatusOne) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  WriteFile(dir / "a.txt", "abc\r\n");
  WriteFile(dir / "b.txt", "abc\r\n");
  ASSERT_EQ(RunCli({"replace", "abc", "XY", dir / "a.txt", dir / "b.txt"}).status, 0);
  // Written after the run, so the content is no longer what the replace left. Undo decides file by
  // file: a.txt keeps the newer text and is named, b.txt is still restored, and the status becomes
  // 1.
  WriteFile(dir / "a.txt", "mine\r\n");
  const CliResult result = RunCli({"undo"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "取消終了\n\n" + dir / "a.txt" +
                            "\n以上のファイルはその実行の後に変更されたため、元に戻しませんでした。\n" +
                            Figures(1, 1, "復元 1 ファイル", 1, 0));
  EXPECT_EQ(ReadFile(dir / "a.txt"), "mine\r\n");
  EXPECT_EQ(ReadFile(dir / "b.txt"), "abc\r\n");
}

TEST(UndoCommand, RefusesWhatItCannotUndoWithStatusTwo) {
  testsupport::ScopedStateHome home;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // These run while the store is still empty. The last two show that wrong arguments are reported
  // as such and not as a missing record.
  const Case before_any_run[] = {
      {{"undo"}, "元に戻せる実行の記録がありません\n"},
      {{"undo", "x1"}, "RUN には実行の番号を指定してください: x1\n使い方は zorvan-batch --help で表示できます。\n"},
      {{"undo", "1", "2"}, "余分な引数があります: 2\n使い方は zorvan-batch --help で表示できます。\n"},
  };
  for (const Case& c : before_any_run) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult result = RunCli(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
  }
  // With --list the same sentence goes to standard output, where the plain undo above puts it on
  // standard error.
  EXPECT_EQ(RunCli({"undo", "--list"}).out, "元に戻せる実行の記録がありません\n");

  TempDir dir;
  WriteFile(dir / "a.txt", "abc\r\n");
  ASSERT_EQ(RunCli({"replace", "abc", "XY", dir / "a.txt"}).status, 0);
  // One run is recorded by now, so an unknown number gets a message of its own, different from
  // that of an empty store.
  const CliResult missing = RunCli({"undo", "7"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "実行 7 の記録はありません\n");

  // A record cut short, as a disk that filled up or an editor may leave it.
  const std::string record = batch::ListUndoRecords().front().path;
  WriteFile(record, ReadFile(record).substr(0, 40));
  // The damaged record keeps its number and its place in the list; only the time, operation and
  // file count are replaced by the note.
  EXPECT_EQ(ListedRuns(), (std::vector<std::string>{"1     （記録が壊れています）"}));
  const CliResult damaged = RunCli({"undo"});
  EXPECT_EQ(damaged.status, 2);
  EXPECT_EQ(damaged.err,
            "実行 1 の記録は壊れているため（書き込みの途中で中断されたか、後から変更されました）、"
            "何も元に戻していません\n");
  // The file still holds the replaced text: a damaged record is refused as a whole, before any
  // file is restored.
  EXPECT_EQ(ReadFile(dir / "a.txt"), "XY\r\n");
}

TEST(UndoCommand, TheBuiltProgramUndoesItsOwnRun) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  WriteFile(dir / "a.txt", "abc\r\n");
  // The two calls are separate runs of the program, so the undo can know of the replace only
  // through the record left in the store.
  ASSERT_EQ(clitest::RunProgram({"replace", "abc", "XY", dir / "a.txt"}).status, 0);
  const CliResult undone = clitest::RunProgram({"undo"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(ReadFile(dir / "a.txt"), "abc\r\n");
}

}  // namespace
