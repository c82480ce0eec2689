// The built zorvan-batch program, run as a separate process on temporary folders: exit statuses, what it
// writes on its two streams, and what it leaves on disk.
#include <gtest/gtest.h>

#include "platform/file_time.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::FileNames;
using clitest::RunProgram;
using clitest::TakeSnapshot;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// ソ and 表, whose second byte is 0x5C, then a backslash; two LF lines without a final line end.
const std::string kSjisLf = "\x83\x5C\x95\x5C\\\xFC\xFC\nabc\x83\x5C\\";

TEST(Program, ReplaceDryRunThenRealRun) {
  TempDir dir;
  WriteFile(dir / "a.txt", kSjisLf);
  WriteFile(dir / "b.txt", "abc\r\n");
  for (const char* name : {"a.txt", "b.txt"}) clitest::SetTimes(dir / name, 1000000000, 4000000000);
  const clitest::Snapshot before = TakeSnapshot(dir.path());

  const CliResult dry = RunProgram({"replace", "--dry-run", "\\", "￥", dir.path()});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, (dir / "a.txt") + "\t2\treplaced\n" + (dir / "b.txt") + "\t0\tsame\n置換終了\n" +
                         "集計（--dry-run: 実行した場合）: 書き込み 2 ファイル、変更 1 ファイル、置換 2 箇所、"
                         "対象外 0 ファイル、失敗 0 ファイル\n");
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(TakeSnapshot(dir.path()), before);

  const CliResult real = RunProgram({"replace", "\\", "￥", dir.path()});
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.out,
            "置換終了\n集計: 書き込み 2 ファイル、変更 1 ファイル、置換 2 箇所、対象外 0 ファイル、失敗 0 ファイル\n");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "\x83\x5C\x95\x5C\x81\x8F\xFC\xFC\r\nabc\x83\x5C\x81\x8F\r\n");
  EXPECT_EQ(ReadFile(dir / "a.txt.bak"), kSjisLf);
  EXPECT_EQ(ReadFile(dir / "b.txt"), "abc\r\n");
}

TEST(Program, ReplaceErrorsExitWith2AndTouchNothing) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  const clitest::Snapshot before = TakeSnapshot(dir.path());
  const CliResult pattern = RunProgram({"replace", "--regex", "a[", "x", dir.path()});
  EXPECT_EQ(pattern.status, 2);
  EXPECT_EQ(pattern.out, "");
  EXPECT_EQ(pattern.err, "右ブラケット\"]\"が必要です\n");
  const CliResult templ = RunProgram({"replace", "--regex", "zzz", "\\x", dir.path()});
  EXPECT_EQ(templ.status, 2);
  EXPECT_EQ(templ.err, "不正な１６進数コード表記です。\n");
  EXPECT_EQ(TakeSnapshot(dir.path()), before);
}

TEST(Program, ReplaceNamesAFailedFileWithStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  clitest::MakeReadOnly(dir / "a.txt");
  const CliResult r = RunProgram({"replace", "--no-backup", "b", "x", dir / "a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "置換終了\n\n" + (dir / "a.txt") +
                       "\n以上のファイルは見つからないか読み取り専用のため、\nリストから削除しました。\n"
                       "集計: 書き込み 0 ファイル、変更 0 ファイル、置換 0 箇所、対象外 0 ファイル、失敗 1 ファイル\n");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "abc");
}

TEST(Program, FindReportsJoinedAndRawOffsetsOfRelativePaths) {
  TempDir dir;
  WriteFile(dir / "w/a.txt", kSjisLf);
  WriteFile(dir / "w/b.txt", "\\\r\n\\");
  const CliResult joined = RunProgram({"find", "--offsets", "\\", "w"}, "", dir.path());
  EXPECT_EQ(joined.status, 0);
  // Relative paths are made full, as a drop delivers them.
  EXPECT_EQ(joined.out, (dir / "w/a.txt") + "\t4\t5\n" + (dir / "w/a.txt") + "\t14\t15\n" +
                            (dir / "w/b.txt") + "\t0\t1\n" + (dir / "w/b.txt") + "\t3\t4\n");
  const CliResult raw = RunProgram({"find", "--offsets", "--raw", "\\", "w"}, "", dir.path());
  EXPECT_EQ(raw.out, (dir / "w/a.txt") + "\t4\t5\n" + (dir / "w/a.txt") + "\t13\t14\n" + (dir / "w/b.txt") +
                         "\t0\t1\n" + (dir / "w/b.txt") + "\t3\t4\n");
  const CliResult count = RunProgram({"find", "--regex", "--count", "^.", dir / "w"});
  EXPECT_EQ(count.out, (dir / "w/a.txt") + "\t2\n" + (dir / "w/b.txt") + "\t2\n");
  EXPECT_EQ(ReadFile(dir / "w/a.txt"), kSjisLf);
}

TEST(Program, RenameTouchAndWipe) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");

  const CliResult rename = RunProgram({"rename", "--prefix", "doc", "--new-ext", "md", dir.path()});
  EXPECT_EQ(rename.status, 0);
  EXPECT_EQ(rename.out, "変更終了\n集計: 書き込み 2 ファイル、変更 2 ファイル、名前の変更 2 ファイル、"
                        "対象外 0 ファイル、失敗 0 ファイル\n");
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"doc000.md", "doc001.md"}));
  EXPECT_EQ(ReadFile(dir / "doc001.md"), "b");

  const CliResult touch = RunProgram({"touch", "--modified", "2001-09-09 10:46:40", dir.path()});
  EXPECT_EQ(touch.status, 0);
  EXPECT_EQ(touch.out, "更新終了\n集計: 書き込み 2 ファイル、変更 2 ファイル、日時の設定 2 件、"
                       "対象外 0 ファイル、失敗 0 ファイル\n");
  const auto modified = *platform::LocalToUtcNanoseconds({2001, 9, 9, 10, 46, 40, 0});
  for (const auto& [name, state] : TakeSnapshot(dir.path())) EXPECT_EQ(state.modified_ns, modified) << name;

  // Standard input is a file here, not a terminal: without --yes nothing is deleted.
  const CliResult refused = RunProgram({"wipe", dir.path()}, "y\n");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(FileNames(dir.path()).size(), 2u);
  const CliResult wipe = RunProgram({"wipe", "--yes", dir.path()});
  EXPECT_EQ(wipe.status, 0);
  EXPECT_EQ(wipe.out, "削除終了\n集計: 書き込み 2 ファイル、変更 2 ファイル、削除 2 ファイル、"
                      "対象外 0 ファイル、失敗 0 ファイル\n");
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});
}

TEST(Program, HelpAndUsage) {
  const CliResult help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("使い方: zorvan-batch COMMAND", 0), 0u);
  const CliResult usage = RunProgram({"frobnicate"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "不明なコマンドです: frobnicate\n使い方は zorvan-batch --help で表示できます。\n");
}

TEST(Program, RunningOutOfMemoryIsReportedInItsOwnWords) {
#if defined(__SANITIZE_ADDRESS__)
  // Its operator new ends the program itself on failure, and its shadow memory needs more address space
  // than any limit for this test leaves.
  GTEST_SKIP() << "needs a build without AddressSanitizer";
#endif
  if (testsupport::UnderWine()) GTEST_SKIP() << "Wine does not enforce a job's memory limit";
  TempDir dir;
  std::string text;
  while (text.size() < (std::size_t{48} << 20)) text += "abcdefghijklmnopqrstuvwxyz0123456789\n";
  WriteFile(dir / "big.txt", text);
  // A pattern that can span a line end makes find read the file whole and join its lines with CR LF:
  // 48 MB and more, beyond the limit.
  const CliResult r =
      RunProgram({"find", "--regex", "--count", "a\\n", dir / "big.txt"}, "", "", std::int64_t{32} << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "メモリが不足したため、処理を続けられません\n");
}

}  // namespace
