// What rename, touch and wipe take from their PATH operands: --ext lists, --exclude and paths that name
// nothing, as replace takes them.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::RunCli;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PathChoice, EveryCommandFiltersAndNamesAMissingPath) {
  struct Case {
    std::vector<std::string> command;
    // Returns the files that the command left where they were, relative to the folder.
    std::vector<std::string> left_after;
  };
  const Case cases[] = {
      {{"rename", "--new-ext", "old"}, {"a.OLD.old", "b.md", "c.old", "skip/e.txt"}},
      {{"wipe", "--yes"}, {"b.md", "skip/e.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.front());
    TempDir dir;
    for (const char* name : {"a.OLD.txt", "b.md", "c.log", "skip/e.txt"}) WriteFile(dir / name, "q");
    std::vector<std::string> args = c.command;
    const std::string gone = dir / "gone";
    args.insert(args.end(), {"--ext", ".txt,LOG", "--exclude", "sk?p", dir.path(), gone});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ファイルまたはフォルダ " + gone + " が見つかりません\n");
    EXPECT_EQ(clitest::FileNames(dir.path()), c.left_after);
  }
  // touch sets the times of the chosen files only.
  TempDir dir;
  for (const char* name : {"a.txt", "b.md", "skip/c.txt"}) WriteFile(dir / name, "q");
  const clitest::Snapshot before = clitest::TakeSnapshot(dir.path());
  const CliResult r = RunCli({"touch", "--modified", "2001-02-03 04:05:06", "--ext", "txt", "--ext", "xyz",
                              "--exclude", "SKIP", dir.path(), dir / "gone"});
  EXPECT_EQ(r.status, 1);
  const clitest::Snapshot after = clitest::TakeSnapshot(dir.path());
  EXPECT_NE(after.at("a.txt").modified_ns, before.at("a.txt").modified_ns);
  EXPECT_EQ(after.at("b.md").modified_ns, before.at("b.md").modified_ns);
  EXPECT_EQ(after.at("skip/c.txt").modified_ns, before.at("skip/c.txt").modified_ns);
}

}  // namespace
