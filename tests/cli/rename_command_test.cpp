// zorvan-batch rename, run in-process on temporary folders.
#include <gtest/gtest.h>

#include "platform/file_time.h"
#include "platform/paths.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::FileNames;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A prefix replaces everything before the last dot and adds a number: archive.tar.gz becomes
// img000.gz. A new extension alone replaces only what follows the last dot, giving
// archive.tar.htm. README has no extension, so it stays bare as img001 but gains one as
// README.htm.
TEST(RenameCommand, GivesNumbersInListOrderAndNewExtensions) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;  // the new names of archive.tar.gz, README, x.txt (list order)
  };
  const Case cases[] = {
      {{"--prefix", "img"}, {"img000.gz", "img001", "img002.txt"}},
      {{"--new-ext", "htm"}, {"archive.tar.htm", "README.htm", "x.htm"}},
      {{"--prefix", "p", "--new-ext", "jpg"}, {"p000.jpg", "p001.jpg", "p002.jpg"}},
      {{"--prefix= 写真 "}, {" 写真 000.gz", " 写真 001", " 写真 002.txt"}},  // used as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    const std::vector<std::string> old_names = {"archive.tar.gz", "README", "x.txt"};
    // Each file's content carries its old name, so the loop at the end can prove which file
    // received which number and not merely that the right names exist.
    for (const std::string& name : old_names) WriteFile(dir / name, "content of " + name);
    std::vector<std::string> args = {"rename"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.path());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "変更終了\n" + Figures(3, 3, "名前の変更 3 ファイル", 0, 0));
    // Only a copy is sorted for the folder listing; c.names must keep list order because names[i]
    // is paired with old_names[i] below.
    std::vector<std::string> sorted = c.names;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(FileNames(dir.path()), sorted);
    for (std::size_t i = 0; i < old_names.size(); ++i) {
      EXPECT_EQ(ReadFile(dir / c.names[i]), "content of " + old_names[i]);
    }
  }
}

// The new file is made before the old one is removed, so a read-only source leaves both b.htm and
// b.txt behind. It counts as a failure, and the summary shows one renamed file out of two.
TEST(RenameCommand, NamesReadOnlySourcesWithStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");
  clitest::MakeReadOnly(dir / "b.txt");
  const CliResult r = RunCli({"rename", "--new-ext", "htm", "--ext", "txt", dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "変更終了\n\n" + (dir / "b.txt") +
                       "\n以上のファイルは読み取り専用のため、\nディスク上にまだ残っています\n" +
                       Figures(2, 1, "名前の変更 1 ファイル", 0, 1));
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"a.htm", "b.htm", "b.txt"}));
}

// In the first case --ext txt keeps taken/c.htm out of the run, so its name is never freed; the
// top-level c.txt has no clash, being in another folder. In the second, a.doc and a.txt both want
// a.htm, and only the later entry is reported.
TEST(RenameCommand, AnyClashStopsTheRunBeforeItsFirstCopyAndNamesEveryClash) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> files;
    std::string clashes;  // the "OLD -> NEW" lines, relative to the folder
  };
  const Case cases[] = {
      {"name taken by a file outside the run", {"--new-ext", "htm", "--ext", "txt"},
       {"a.txt", "c.txt", "taken/c.htm", "taken/c.txt"}, "taken/c.txt -> taken/c.htm\n"},
      {"two entries to one name", {"--new-ext", "htm"}, {"a.doc", "a.txt", "b.doc", "b.txt"},
       "a.txt -> a.htm\nb.txt -> b.htm\n"},
  };
  // The window's three digits give the 1,001st file the number 000 again.
  std::vector<std::string> many;
  // Five-digit names from f10000 to f11000 sort in numeric order, so f11000 is surely last. Its
  // number is 1000, which shortens to 000 and meets the p000 already given to f10000.
  for (int i = 0; i < 1001; ++i) many.push_back("f" + std::to_string(10000 + i));
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"numbers repeat after 999", {"--prefix", "p"}, many, "f11000 -> p000\n"});
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& name : c.files) WriteFile(dir / name, name);
    std::vector<std::string> args = {"rename"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.path());
    const CliResult r = RunCli(args);
    std::vector<std::string> sorted = c.files;
    std::sort(sorted.begin(), sorted.end());
    // An unchanged listing also rules out partial work, since the entries without a clash must not
    // have been copied either.
    EXPECT_EQ(FileNames(dir.path()), sorted);
    std::string expected;
    std::size_t from = 0;
    // Each turn turns one relative line into full paths. For "a.txt -> a.htm\n" the arrow is at 5
    // and the end at 14, so the new name starts at 9 and has 14 - 5 - 4 = 5 characters. Every line
    // in clashes must end with a line feed: otherwise end is npos, and npos + 1 wraps to 0 and
    // starts the loop over.
    while (from < c.clashes.size()) {
      const std::size_t arrow = c.clashes.find(" -> ", from);
      const std::size_t end = c.clashes.find('\n', arrow);
      expected += (dir / c.clashes.substr(from, arrow - from)) + " -> " +
                  (dir / c.clashes.substr(arrow + 4, end - arrow - 4)) + "\n";
      from = end + 1;
    }
    // Status 2 means refused before any change; a run that started and then failed gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expected +
                         "以上のファイルは新しい名前が既にあるか他のファイルの新しい名前と重なるため、"
                         "どのファイルの名前も変えていません。\n");
  }
}

TEST(RenameCommand, DryRunPrintsEveryOldAndNewNameAndTouchesNothing) {
  TempDir dir;
  // Created in neither natural nor name order, so the expected 1, 2, 10 can't come from the order
  // of creation.
  for (const char* name : {"IMG_10.jpg", "IMG_2.jpg", "IMG_1.jpg"}) WriteFile(dir / name, name);
  const CliResult r = RunCli({"rename", "--dry-run", "--prefix", "scan_", "--order", "natural", "--start", "1",
                              "--digits", "auto", dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (dir / "IMG_1.jpg") + " -> " + (dir / "scan_001.jpg") + "\n" + (dir / "IMG_2.jpg") +
                       " -> " + (dir / "scan_002.jpg") + "\n" + (dir / "IMG_10.jpg") + " -> " +
                       (dir / "scan_003.jpg") + "\n変更終了\n" + Figures(3, 3, "名前の変更 3 ファイル", 0, 0, true));
  // This listing is in plain character order, where IMG_10 precedes IMG_2, unlike the natural
  // order of the output above.
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"IMG_1.jpg", "IMG_10.jpg", "IMG_2.jpg"}));
}

TEST(RenameCommand, KeepTimesKeepsTheLastWriteTime) {
  TempDir dir;
  WriteFile(dir / "scan.png", "pixels");
  // The write time comes first, then the access time, in seconds. They differ by 100 so that a
  // mix-up of the two would show.
  clitest::SetTimes(dir / "scan.png", 1'400'000'000, 1'400'000'100);
  const CliResult r = RunCli({"rename", "--prefix", "s", "--keep-times", dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto times = platform::GetFileTimes(dir / "s000.png");
  // Must be an ASSERT: the lines below dereference the optional.
  ASSERT_TRUE(times.has_value());
  // File times are in nanoseconds. The LL suffix makes the product 64 bits wide; 1.4e18 fits there
  // but would overflow an int.
  EXPECT_EQ(times->modified_ns, 1'400'000'000LL * 1'000'000'000);
  // Placed after the write-time check so that this still runs under Wine; GTEST_SKIP returns from
  // the test, leaving out only the access time.
  if (testsupport::UnderWine()) GTEST_SKIP() << testsupport::kWineMovesAccessTimes;
  EXPECT_EQ(times->accessed_ns, 1'400'000'100LL * 1'000'000'000);
}

TEST(RenameCommand, RefusesBadNumberingValues) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  // Starts with a line feed because the messages in the cases below have none at their end.
  const std::string see_help = "\n使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  // The third value has 19 digits, one above the limit, so it is refused for its length although
  // all of it is numeric.
  const Case cases[] = {
      {{"--start", "-1"}, "--start には 0 以上の整数（18 桁まで）を指定してください: -1"},
      {{"--start", "1e3"}, "--start には 0 以上の整数（18 桁まで）を指定してください: 1e3"},
      {{"--start", "1234567890123456789"}, "--start には 0 以上の整数（18 桁まで）を指定してください: 1234567890123456789"},
      {{"--digits", "0"}, "--digits には 1 から 99 までの整数か auto を指定してください: 0"},
      {{"--digits", "wide"}, "--digits には 1 から 99 までの整数か auto を指定してください: wide"},
      {{"--order", "date"}, "--order には list、natural、name、mtime のいずれかを指定してください: date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // The valid prefix makes the command complete, so the numbering option is the only thing left
    // to refuse.
    std::vector<std::string> args = {"rename", "--prefix", "p"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.path());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err + see_help);
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"a.txt"});
  }
}

TEST(RenameCommand, RefusesMissingChoicesBeforeTouchingFiles) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A prefix of one blank counts as no name, though blanks around other text are kept. The usage
  // hint follows only the missing PATH; the other refusals print their message alone. A path that
  // isn't found gives two messages, the second because the list is then empty.
  const Case cases[] = {
      {{"rename", dir.path()}, "何もチェックされていません\n"},
      {{"rename", "--prefix", " ", dir.path()}, "ファイル名が入力されていません\n"},
      {{"rename", "--prefix", "p", "--new-ext", "", dir.path()}, "拡張子が入力されていません\n"},
      {{"rename", "--prefix", "p", dir / "none"},
       "ファイルまたはフォルダ " + (dir / "none") + " が見つかりません\nファイルが登録されていません\n"},
      {{"rename", "--prefix", "p"}, "PATH が指定されていません\n" + see_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"a.txt"});
  }
}

TEST(RenameCommand, AFailureThatEndsTheRunGivesStatus1AndNoSummary) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  // The prefix names a folder that does not exist, so the copy cannot be created.
  const CliResult r = RunCli({"rename", "--prefix", "nosuch/p", dir.path()});
  // The arguments were acceptable and the failure came during the run, hence 1 and not 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The prefix is taken as it was typed, "/" and all.
  EXPECT_EQ(r.err,
            "ファイル " + dir.path() + platform::kPathSeparator + "nosuch/p000.txt" + " を作成できません\n");
  // The source survives because its copy was never created.
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"a.txt"});
}

}  // namespace
