// zorvan-batch touch, run in-process on temporary folders.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_time.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::RunCli;
using clitest::TakeSnapshot;
using testsupport::TempDir;
using testsupport::WriteFile;

// Returns the file time of a local moment, as the program must compute it.
std::int64_t Ns(int year, int month, int day, int hour, int minute, int second) {
  // The result is dereferenced unchecked, so this helper is only for moments that
  // LocalToUtcNanoseconds can convert. The value depends on the local time zone, so the tests
  // compute it instead of writing fixed numbers.
  return *platform::LocalToUtcNanoseconds({year, month, day, hour, minute, second, 0});
}

// Works on one file at the top of the folder and one in a subfolder, both starting from the same
// known times. A time that no option names must still have its old value afterwards.
TEST(TouchCommand, SetsOnlyTheGivenTimes) {
  struct Case {
    std::vector<std::string> options;
    std::int64_t modified;
    std::int64_t accessed;
  };
  // SetTimes below is given seconds while snapshots hold nanoseconds, so these are the same two
  // moments times 1000000000. The std::int64_t operand keeps the product, about 10^18, from
  // overflowing a 32-bit int.
  const std::int64_t kOldModified = std::int64_t{1000000000} * 1000000000;
  const std::int64_t kOldAccessed = std::int64_t{1100000000} * 1000000000;
  const Case cases[] = {
      {{"--modified", "2024-03-01 12:34:56"}, Ns(2024, 3, 1, 12, 34, 56), kOldAccessed},
      {{"--accessed=1999-12-31 23:59:59"}, kOldModified, Ns(1999, 12, 31, 23, 59, 59)},
      {{"--modified", "2024-07-15 00:00:00", "--accessed", "2024-01-15 08:00:00"},
       Ns(2024, 7, 15, 0, 0, 0),
       Ns(2024, 1, 15, 8, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "sub/b.txt", "b");
    for (const char* name : {"a.txt", "sub/b.txt"}) clitest::SetTimes(dir / name, 1000000000, 1100000000);
    std::vector<std::string> args = {"touch"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.path());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two files, each given every time named.
    const auto times = std::count_if(c.options.begin(), c.options.end(),
                                     [](const std::string& option) { return option.starts_with("--"); });
    EXPECT_EQ(r.out, "更新終了\n" + Figures(2, 2, "日時の設定 " + std::to_string(2 * times) + " 件", 0, 0));
    for (const auto& [name, state] : TakeSnapshot(dir.path())) {
      SCOPED_TRACE(name);
      EXPECT_EQ(state.modified_ns, c.modified);
      if (!testsupport::UnderWine()) {
        EXPECT_EQ(state.accessed_ns, c.accessed);
      }
    }
  }
  // Skipping leaves the test function, so it has to come after the loop: under Wine the output and
  // the modified times of every case are still checked first.
  if (testsupport::UnderWine()) GTEST_SKIP() << testsupport::kWineMovesAccessTimes;
}

TEST(TouchCommand, ReadOnlyFilesKeepTheirTimesAndGiveStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");
  clitest::SetTimes(dir / "b.txt", 1000000000, 1100000000);
  clitest::MakeReadOnly(dir / "b.txt");
  // Taken after the old times and the read-only mark are set, so it is the state that the run must
  // leave as it is.
  const clitest::FileState before = TakeSnapshot(dir.path()).at("b.txt");
  const CliResult r = RunCli({"touch", "--modified", "2020-02-02 02:02:02", dir.path()});
  EXPECT_EQ(r.status, 1);
  // The refused file does not stop the run: a.txt is still done and counted, while b.txt is named
  // and appears in the last figure.
  EXPECT_EQ(r.out, "更新終了\n\n" + (dir / "b.txt") +
                       "\n以上のファイルは見つからないか読み取り専用のため、\nリストから削除しました。\n" +
                       Figures(1, 1, "日時の設定 1 件", 0, 1));
  const clitest::Snapshot after = TakeSnapshot(dir.path());
  EXPECT_EQ(after.at("b.txt"), before);
  EXPECT_EQ(after.at("a.txt").modified_ns, Ns(2020, 2, 2, 2, 2, 2));
}

TEST(TouchCommand, RefusesBadTimesBeforeTouchingFiles) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  const clitest::Snapshot before = TakeSnapshot(dir.path());
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A vector, because one more case is added below depending on the platform. 2023-02-29 has the
  // right shape but 2023 is no leap year, so the form alone is not enough.
  std::vector<Case> cases = {
      {{dir.path()}, "何もチェックされていません\n"},
      {{"--modified", "2024-03-01", dir.path()},
       "日時は「YYYY-MM-DD HH:MM:SS」の形で指定してください: 2024-03-01\n" + see_help},
      {{"--accessed", "2023-02-29 00:00:00", dir.path()},
       "日時は「YYYY-MM-DD HH:MM:SS」の形で指定してください: 2023-02-29 00:00:00\n" + see_help},
      {{"--modified", "2024-03-01 12:00:00", dir / "none"},
       "ファイルまたはフォルダ " + (dir / "none") + " が見つかりません\nファイルが登録されていません\n"},
  };
  // Windows sets creation times (see the Windows test of --created).
  if (!platform::kCanSetCreationTime) {
    cases.push_back({{"--created", "2024-03-01 12:00:00", dir.path()}, "Linux ではファイルの作成日時を変更できません\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"touch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // The cases share one folder and one earlier snapshot, so a case that changed a file would
    // make the later ones fail too.
    EXPECT_EQ(TakeSnapshot(dir.path()), before);
  }
}

}  // namespace
