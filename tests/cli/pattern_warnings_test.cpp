// Warnings for escapes that other tools read otherwise, and the refusal of inline flags, through the
// replace and find commands.
#include "cli/pattern_warnings.h"

#include <gtest/gtest.h>

#include "cli/commands.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PatternWarnings, NameEscapesThatMeanSomethingElseHereAndLetTheRunGoOn) {
  TempDir dir;
  WriteFile(dir / "a.txt", "d1 b\r\n");
  const CliResult r = RunCli({"replace", "--regex", "--no-backup", "\\d1|\\\\d|\\b", "<\\1>", dir / "a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "警告: パターンの \\d はここでは 文字「d」 を表します。数字には [0-9] と書いてください。\n"
            "警告: パターンの \\b はここでは バックスペース（コード 8） を表します。単語の境界を表す書き方はありません。\n"
            "警告: 置換文字列の \\1 は制御文字（８進数の文字コード）を書き込みます。"
            "括弧の部分を参照するには --groups を指定してください。\n");
  // The run did what the pattern says here: "\d1" is "d1".
  EXPECT_EQ(ReadFile(dir / "a.txt"), "<\x01> b\r\n");

  // With --groups "\1" is a group; find warns about the pattern only.
  const CliResult groups = RunCli({"replace", "--regex", "--groups", "--dry-run", "(a)", "\\1", dir / "a.txt"});
  EXPECT_EQ(groups.err, "");
  const CliResult find = RunCli({"find", "--regex", "\\w+", dir / "a.txt"});
  EXPECT_EQ(find.err, "警告: パターンの \\w はここでは 文字「w」 を表します。英数字と _ には [0-9A-Za-z_] と書いてください。\n");
}

TEST(PatternWarnings, ADoubleByteCharacterEndingInABackslashStartsNoEscape) {
  // ソ is 0x83 0x5C: the 0x5C before "d" is its second byte, not a backslash.
  EXPECT_TRUE(cli::PatternWarnings("\x83\x5C" "d").empty());
  EXPECT_TRUE(cli::TemplateWarnings("\x83\x5C" "1").empty());
  EXPECT_THROW(cli::RefuseInlineFlags("\x83\x5C(?"), cli::ERefused);
  EXPECT_NO_THROW(cli::RefuseInlineFlags("\\(?"));
}

TEST(PatternWarnings, InlineFlagsAreRefusedWithTheirOwnMessage) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc\r\n");
  for (const char* command : {"replace", "find"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "--regex", "(?i)abc"};
    if (std::string(command) == "replace") args.push_back("x");
    args.push_back(dir / "a.txt");
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "(?i) のようなフラグや (? で始まる括弧には対応していません（1 バイト目）。\n");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "abc\r\n");
  }
}

}  // namespace
