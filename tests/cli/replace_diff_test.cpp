// zorvan-batch replace --diff: the unified diff of what a run writes, or would write.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// ソ and 表 (second bytes 0x5C), あ, and a byte that is no character.
constexpr char kSo[] = "\x83\x5C";
constexpr char kHyo[] = "\x95\x5C";
constexpr char kA[] = "\x82\xA0";

// Returns the lines "1" to "n" of a text, each ended with line_end.
std::string NumberedLines(int from, int to, const std::string& line_end) {
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(i) + line_end;
  return text;
}

TEST(ReplaceDiff, ShowsTheChangedLinesOfCrLfAndLfFilesDecoded) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string stored;
    std::string search;
    std::string replacement;
    std::string diff;  // after the two header lines
  };
  const Case cases[] = {
      // The trail byte 0x5C of ソ is no backslash: only the real one is replaced, and the line shows decoded.
      {"crlf.txt",
       {},
       std::string("a\r\n") + kSo + "\\" + kHyo + "\r\nz\r\n",
       "\\",
       "／",
       "@@ -1,3 +1,3 @@\n a\n-ソ\\表\n+ソ／表\n z\n"},
      // LF lines: the same hunk, and one note for the line ends; an undecodable byte is shown escaped.
      {"lf.txt",
       {},
       std::string("a\n") + kA + "x\xFF\nz",
       "x",
       "表",
       "@@ -1,3 +1,3 @@\n a\n-あx\\xFF\n+あ表\\xFF\n z\n"
       "\\ 行末を CR LF にそろえます（LF で終わる行 2、最後の行に CR LF を付ける）\n"},
      // A match that takes its line end joins the next line in; lines that stay the same are context.
      {"join.txt",
       {"--regex"},
       "a\r\nb-\r\nc\r\nd\r\n",
       "b-\\r\\n",
       "b+",
       "@@ -1,4 +1,3 @@\n a\n-b-\n-c\n+b+c\n d\n"},
      // A replacement that brings a line break in adds a line; groups are expanded per match.
      {"groups.txt",
       {"--regex", "--groups"},
       "k=v\r\n",
       "(k)=(v)",
       "\\2\\n\\1",
       "@@ -1,1 +1,2 @@\n-k=v\n+v\n+k\n"},
      // Changes on adjacent lines form one run: the old lines first, then the new ones.
      {"adjacent.txt", {}, "x1\r\nx2\r\nz\r\n", "x", "y", "@@ -1,3 +1,3 @@\n-x1\n-x2\n+y1\n+y2\n z\n"},
      // Deleting a whole line shows only that line removed.
      {"delete.txt", {"--regex"}, "a\r\nx\r\nb\r\n", "^x\\r\\n", "", "@@ -1,3 +1,2 @@\n a\n-x\n b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / c.name;
    WriteFile(path, c.stored);
    std::vector<std::string> args = {"replace", "--dry-run", "--diff"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {c.search, c.replacement, path});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string header = "--- " + path + "\n+++ " + path + "\n";
    ASSERT_TRUE(r.out.starts_with(header + c.diff)) << r.out;
    EXPECT_EQ(r.out.substr(header.size() + c.diff.size()).find("--- "), std::string::npos);
    EXPECT_EQ(ReadFile(path), c.stored);
  }
}

TEST(ReplaceDiff, MergesChangesWhoseContextMeetsAndNumbersTheNewLines) {
  TempDir dir;
  // Changes on lines 3 and 9 (5 lines apart) share a hunk; line 17 (7 unchanged lines later) gets its own,
  // and lines added by the first hunk move the new numbers of the second.
  std::string text = NumberedLines(1, 2, "\r\n") + "x\r\n" + NumberedLines(4, 8, "\r\n") + "x x\r\n" +
                     NumberedLines(10, 16, "\r\n") + "x\r\n" + NumberedLines(18, 30, "\r\n");
  WriteFile(dir / "f.txt", text);
  const CliResult r = RunCli({"replace", "--dry-run", "--diff", "--regex", "^x", "y\\ny", dir / "f.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "--- " + (dir / "f.txt") + "\n+++ " + (dir / "f.txt") +
                "\n"
                "@@ -1,12 +1,14 @@\n 1\n 2\n-x\n+y\n+y\n 4\n 5\n 6\n 7\n 8\n-x x\n+y\n+y x\n 10\n 11\n 12\n"
                "@@ -14,7 +16,8 @@\n 14\n 15\n 16\n-x\n+y\n+y\n 18\n 19\n 20\n" +
                (dir / "f.txt") + "\t3\treplaced\n置換終了\n" + Figures(1, 1, "置換 3 箇所", 0, 0, true));
}

TEST(ReplaceDiff, ShowsALineEndOnlyRewriteAsOneNoteAndAnUnchangedFileNotAtAll) {
  TempDir dir;
  WriteFile(dir / "a.txt", "one\rtwo\nthree\r\n");
  WriteFile(dir / "b.txt", "same\r\n");
  const CliResult r = RunCli({"replace", "--dry-run", "--diff", "zzz", "y", dir / "a.txt", dir / "b.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "--- " + (dir / "a.txt") + "\n+++ " + (dir / "a.txt") +
                       "\n\\ 行末を CR LF にそろえます（LF で終わる行 1、CR で終わる行 1）\n" +
                       (dir / "a.txt") + "\t0\tline-ends\n" + (dir / "b.txt") + "\t0\tsame\n置換終了\n" +
                       Figures(2, 1, "置換 0 箇所", 0, 0, true));
}

TEST(ReplaceDiff, ColoursOnATerminalOrWhenAskedAndHonoursNoColor) {
  struct Case {
    std::vector<std::string> options;
    bool terminal;
    bool no_color;
    bool coloured;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{}, true, false, true},
      {{}, true, true, false},
      {{"--color", "always"}, false, true, true},
      {{"--color", "never"}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + (c.terminal ? " terminal" : "") +
                 (c.no_color ? " NO_COLOR" : ""));
    TempDir dir;
    WriteFile(dir / "f.txt", "abc\r\n");
    cli::Console console;
    console.output_is_terminal = c.terminal;
    console.color_refused = c.no_color;
    std::vector<std::string> args = {"replace", "--dry-run", "--diff"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"b", "X", dir / "f.txt"});
    const CliResult r = RunCli(args, console);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string plain =
        "--- " + (dir / "f.txt") + "\n+++ " + (dir / "f.txt") + "\n@@ -1,1 +1,1 @@\n-abc\n+aXc\n";
    const std::string coloured =
        "\x1b[1m--- " + (dir / "f.txt") + "\x1b[0m\n\x1b[1m+++ " + (dir / "f.txt") +
        "\x1b[0m\n\x1b[36m@@ -1,1 +1,1 @@\x1b[0m\n\x1b[31m-abc\x1b[0m\n\x1b[32m+aXc\x1b[0m\n";
    EXPECT_TRUE(r.out.starts_with(c.coloured ? coloured : plain)) << r.out;
  }
  const CliResult bad = RunCli({"replace", "--dry-run", "--diff", "--color", "sometimes", "b", "X", "f"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(RunCli({"replace", "--dry-run", "--color", "always", "b", "X", "f"}).status, 2);
}

TEST(ReplaceDiff, ARealRunShowsWhatItWroteAlsoPieceByPiece) {
  // The dry run reads every file whole; the real run goes by pieces through the 3 MiB file: both show the
  // same diff, and the real run writes what it showed.
  const std::string large = NumberedLines(1, 400000, "\n") + kHyo + " x\n";
  TempDir dir;
  WriteFile(dir / "big.txt", large);
  WriteFile(dir / "small.txt", "x\r\n");
  const CliResult dry = RunCli({"replace", "--dry-run", "--diff", "x", "y", dir.path()});
  const CliResult real = RunCli({"replace", "--diff", "--no-backup", "x", "y", dir.path()});
  EXPECT_EQ(real.status, 0) << real.err;
  const std::string diff = "--- " + (dir / "small.txt") + "\n+++ " + (dir / "small.txt") +
                           "\n@@ -1,1 +1,1 @@\n-x\n+y\n--- " + (dir / "big.txt") + "\n+++ " +
                           (dir / "big.txt") +
                           "\n@@ -399998,4 +399998,4 @@\n 399998\n 399999\n 400000\n-表 x\n+表 y\n"
                           "\\ 行末を CR LF にそろえます（LF で終わる行 400001）\n";
  EXPECT_EQ(real.out, diff + "置換終了\n" + Figures(2, 2, "置換 2 箇所", 0, 0));
  EXPECT_TRUE(dry.out.starts_with(diff)) << dry.out.substr(0, 400);
  EXPECT_TRUE(ReadFile(dir / "big.txt").ends_with("400000\r\n" + std::string(kHyo) + " y\r\n"));
}

}  // namespace
