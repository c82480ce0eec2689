// zorvan-batch replace --groups and find --groups: templates that refer to the groups of a match, and
// the groups' offsets.
#include <gtest/gtest.h>

#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(GroupsOption, ReplaceWritesTheGroupsTextAndWithoutItTheOldEscape) {
  TempDir dir;
  // "Debian プロジェクト" in code page 932, then a line with ソ (second byte 0x5C).
  const std::string text = "Debian GNU/Linux\r\nDebian \x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67 \x83\x5C\r\n";
  WriteFile(dir / "a.txt", text);
  // In the template "&" stands for the whole match and "\1" for the first group, so "Debian
  // GNU/Linux" becomes "GNU/Linux（旧Debian GNU/Linux）". Both arguments are typed in UTF-8, while
  // the file holds code page 932.
  const CliResult r = RunCli({"replace", "--regex", "--groups", "--no-backup", "Debian (GNU/Linux|プロジェクト)",
                              "\\1（旧&）", dir / "a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The literals break before "Debian" because D, e and b are hex digits and would be read as part
  // of the \x8C escape.
  EXPECT_EQ(ReadFile(dir / "a.txt"),
            "GNU/Linux\x81\x69\x8B\x8C" "Debian GNU/Linux\x81\x6A\r\n"
            "\x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67\x81\x69\x8B\x8C"
            "Debian \x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67\x81\x6A \x83\x5C\r\n");

  // Without --groups "\1" stays the escape of the code 1, as in the window.
  WriteFile(dir / "b.txt", "ab\r\n");
  const CliResult old = RunCli({"replace", "--regex", "--no-backup", "a(b)", "\\1", dir / "b.txt"});
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(ReadFile(dir / "b.txt"), "\x01\r\n");
}

TEST(GroupsOption, FindPrintsEachGroupsOffsetsAfterTheMatch) {
  TempDir dir;
  WriteFile(dir / "a.txt", "x=1\r\ny\r\nz=22\r\n");
  const CliResult r = RunCli({"find", "--regex", "--offsets", "--groups", "([a-z])=([0-9]+)|(y)", dir / "a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string path = dir / "a.txt";
  // Offsets count bytes from 0 and the end is exclusive: "x=1" and its CR LF fill 0 to 4, so "y"
  // is 5 to 6. A group that took no part in the match prints "-" twice, which keeps group 3 in the
  // same columns on every record.
  EXPECT_EQ(r.out, path + "\t0\t3\t0\t1\t2\t3\t-\t-\n" + path + "\t5\t6\t-\t-\t-\t-\t5\t6\n" + path +
                       "\t8\t12\t8\t9\t10\t12\t-\t-\n");
}

TEST(GroupsOption, IsRefusedWhereItCannotMeanWhatItSays) {
  TempDir dir;
  WriteFile(dir / "a.txt", "ab\r\n");
  const std::string see_help = "\n使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"replace", "--groups", "a", "b", dir / "a.txt"}, "--groups は --regex と一緒に指定してください" + see_help},
      {{"replace", "--regex", "--fuzzy", "--groups", "a", "b", dir / "a.txt"},
       "--groups と --fuzzy は同時に指定できません" + see_help},
      {{"find", "--regex", "--offsets", "--groups", "--raw", "a", dir / "a.txt"},
       "--groups と --raw は同時に指定できません" + see_help},
      {{"replace", "--regex", "--groups", "(a)b", "\\2", dir / "a.txt"},
       "置換文字列が、正規表現にない括弧（グループ）を参照しています。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2);
    // Only the start of the message is compared, since the last case gives just its first
    // sentence; the others include the help hint.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // "(a)b" would match this file, so unchanged bytes show that the reference to a missing group
    // 2 is refused before anything is written.
    EXPECT_EQ(ReadFile(dir / "a.txt"), "ab\r\n");
  }
}

}  // namespace
