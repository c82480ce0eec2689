// File names with line ends, TABs and other control characters: every line of output stays one record,
// nothing raw reaches the terminal, and -0 gives the names as they are.
#include <gtest/gtest.h>

#include <sstream>

#include "batch/shown_name.h"
#include "cli/progress.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::RunCli;
using testsupport::TempDir;
using testsupport::WriteFile;

// Splits text at sep; a last empty part after a final sep is dropped.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find(sep, pos);
    parts.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return parts;
}

// A name that would print as three lines, the middle one a record of its own with 99 matches.
const std::string kForger = "x\nfake.txt\t99\ny.txt";

TEST(QuoteName, QuotesOnlyNamesThatNeedItAndCanBeReadBack) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"/d/plain name.txt", "/d/plain name.txt"},
      {"/d/\x83\x5C\\x.txt", "/d/\x83\x5C\\x.txt"},  // not UTF-8, a backslash: no control character
      {"/d/" + kForger, "\"/d/x\\nfake.txt\\t99\\ny.txt\""},
      {"/d/a\r\x1b[2J\x7f.txt", "\"/d/a\\r\\x1B[2J\\x7F.txt\""},
      {"/d/\xC2\x9B"
       "31m",
       "\"/d/\\xC2\\x9B31m\""},                  // U+009B, the one-character escape sequence start
      {"\"/d/q.txt\"", "\"\\\"/d/q.txt\\\"\""},  // a leading quote is quoted, not taken for quoting
      {"/d/\"b\\\n", "\"/d/\\\"b\\\\\\n\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(batch::QuoteName(c.name), c.shown);
  }
  EXPECT_EQ(batch::EscapeControls("ファイル /d/a\nb は開けません"), "ファイル /d/a\\nb は開けません");
}

TEST(OddNames, FindAndDryRunPrintOneRecordPerMatchOrFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold control characters";
#endif
  TempDir dir;
  WriteFile(dir / kForger, "abc abc\r\n");
  WriteFile(dir / "z.txt", "abc\r\n");
  const std::string forger = dir / kForger;
  const std::string quoted = batch::QuoteName(forger);

  const CliResult found = RunCli({"find", "--offsets", "abc", dir.path()});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(Split(found.out, '\n'),
            (std::vector<std::string>{quoted + "\t0\t3", quoted + "\t4\t7", (dir / "z.txt") + "\t0\t3"}));
  const CliResult counted = RunCli({"find", "--count", "abc", dir.path()});
  EXPECT_EQ(Split(counted.out, '\n'), (std::vector<std::string>{quoted + "\t2", (dir / "z.txt") + "\t1"}));

  // With -0 the name is given byte for byte and a record ends at its NUL.
  const CliResult nul = RunCli({"find", "-0", "--offsets", "--raw", "abc", dir.path()});
  EXPECT_EQ(Split(nul.out, '\0'),
            (std::vector<std::string>{forger + "\t0\t3", forger + "\t4\t7", (dir / "z.txt") + "\t0\t3"}));
  EXPECT_EQ(RunCli({"find", "--null", "--count", "abc", dir.path()}).out,
            forger + "\t2" + std::string(1, '\0') + (dir / "z.txt") + "\t1" + std::string(1, '\0'));

  const CliResult dry = RunCli({"replace", "--dry-run", "abc", "x", dir.path()});
  EXPECT_EQ(Split(dry.out, '\n'),
            (std::vector<std::string>{quoted + "\t2\treplaced", (dir / "z.txt") + "\t1\treplaced", "置換終了",
                                      "集計（--dry-run: 実行した場合）: 書き込み 2 ファイル、変更 2 ファイル、"
                                      "置換 3 箇所、対象外 0 ファイル、失敗 0 ファイル"}));
  const CliResult dry_nul = RunCli({"replace", "--dry-run", "-0", "abc", "x", dir.path()});
  EXPECT_EQ(dry_nul.out, forger + "\t2\treplaced" + std::string(1, '\0') + (dir / "z.txt") + "\t1\treplaced" +
                             std::string(1, '\0') + "置換終了\n" + Figures(2, 2, "置換 3 箇所", 0, 0, true));
}

TEST(OddNames, SummariesAndMessagesNameTheFileOnOneLine) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold control characters";
#endif
  TempDir dir;
  const std::string path = dir / ("bad\x1b]0;owned\x07\n.txt");
  WriteFile(path, "abc");
  clitest::MakeReadOnly(path);
  const CliResult r = RunCli({"replace", "--no-backup", "b", "x", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "置換終了\n\n\"" + dir.path() + "/bad\\x1B]0;owned\\x07\\n.txt\"\n" +
                       "以上のファイルは見つからないか読み取り専用のため、\nリストから削除しました。\n" +
                       Figures(0, 0, "置換 0 箇所", 0, 1));
  // Messages of the run carry the name with its control characters escaped.
  const CliResult missing = RunCli({"replace", "--pattern-file", dir / "no\nsuch", "x", path});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "ファイル " + dir.path() + "/no\\nsuch は開けません\n");
}

TEST(OddNames, TheProgressLineShowsNoRawControlCharacter) {
  std::chrono::steady_clock::time_point now{};
  std::ostringstream err;
  cli::ProgressLine line(err, true, 80, [&now] { return now; });
  now += std::chrono::seconds(2);
  line.Update(0, 1, "/d/a\r\x1b[2J.txt");
  EXPECT_EQ(err.str(), "\r\x1b[K処理中 0/1 \"/d/a\\r\\x1B[2J.txt\"");
  line.Finish();
}

}  // namespace
