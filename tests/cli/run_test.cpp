// The program's front door: help pages, commands it does not know, and the progress line of a long run.
#include "cli/run.h"

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"
#include "zorvan/version.h"

namespace {

using clitest::CliResult;
using clitest::RunCli;

TEST(Run, ShowsHelpOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    const char* help;
  };
  const Case cases[] = {
      {{"--help"}, cli::msg::kProgramHelp},
      {{"-h"}, cli::msg::kProgramHelp},
      {{"replace", "--help"}, cli::msg::kReplaceHelp},
      {{"replace", "--regex", "--bogus", "-h", "a("}, cli::msg::kReplaceHelp},  // help wins over mistakes
      {{"rename", "--help"}, cli::msg::kRenameHelp},
      {{"touch", "--help"}, cli::msg::kTouchHelp},
      {{"wipe", "--help", "/"}, cli::msg::kWipeHelp},
      {{"find", "--help"}, cli::msg::kFindHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.help);
    EXPECT_EQ(r.err, "");
  }
}

TEST(Run, ShowsTheVersionOnStandardOutput) {
  const CliResult r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("zorvan-batch ") + zorvan::kVersion + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(Run, RefusesMissingAndUnknownCommands) {
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{}, "コマンドが指定されていません\n" + see_help},
      {{"delete", "x"}, "不明なコマンドです: delete\n" + see_help},
      {{"--regex"}, "不明なコマンドです: --regex\n" + see_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Run, DrawsTheProgressLineOnATerminalOnlyWhenTheRunIsLong) {
  testsupport::TempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) testsupport::WriteFile(dir / name, "x");
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    // Every look at the clock finds it 600 ms later, so the second file is reached after more than a second.
    std::chrono::steady_clock::time_point now{};
    cli::Console console;
    console.error_is_terminal = terminal;
    console.clock = [&now] { return now += std::chrono::milliseconds(600); };
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"replace", "--dry-run", "x", "y", dir.path()}, {"find", "--count", "x", dir.path()}}) {
      SCOPED_TRACE(args.front());
      const CliResult r = RunCli(args, console);
      EXPECT_EQ(r.status, 0);
      if (!terminal) {
        EXPECT_EQ(r.err, "");
        continue;
      }
      // The line names the file being worked on and is erased before anything else is written.
      EXPECT_NE(r.err.find("\r\x1b[K処理中 1/3 " + (dir / "b.txt")), std::string::npos) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\x1b[K");
    }
  }
}

}  // namespace
