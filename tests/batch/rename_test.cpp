/*
 * Runs RenameFiles and PlanRename on small files in temporary folders and checks the outcome from
 * several sides: the names on disk, the caller's list, which the run rewrites in place, and the
 * report. A rename behaves as a copy to the new name followed by removal of the source, so an
 * entry can also end half-way, with both names present. Entries that cannot be renamed are
 * gathered by kind into blocks of the summary, while a target that cannot be created or written
 * ends the run with an exception. Most tests build their options with Options and then set single
 * fields for order, numbering, times or a dry run.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <utility>
#include <vector>

#include "batch/operations.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_time.h"
#include "platform/paths.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using batchtest::Exists;
using batchtest::FolderNames;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

// A summary block is a list of paths, one to a line, closed by one of these sentences; a blank
// line parts the blocks. The tests compare the whole summary, so the line ends must be CR LF
// throughout.
constexpr char kNotFoundSentence[] = "以上のファイルは見つかりませんでした。";
constexpr char kExistsSentence[] =
    "以上のファイルは新しい名前のファイルが既にあるため、名前を変えていません。";
// Unlike the two sentences above, this one runs over two lines and ends without a full stop.
constexpr char kReadOnlyBlock[] = "以上のファイルは読み取り専用のため、\r\nディスク上にまだ残っています";

// Sets only the four fields that form a name. The others keep their defaults, which number in list
// order from 0 with three digits and start again at 000 after 999.
RenameOptions Options(bool rename_file, std::string prefix, bool change_extension, std::string extension) {
  RenameOptions options;
  options.rename_file = rename_file;
  options.prefix = std::move(prefix);
  options.change_extension = change_extension;
  options.extension = std::move(extension);
  return options;
}

// The extension starts at the last dot of the file name proper. So archive.tar.gz at position 3
// becomes img003.gz, .profile counts as an extension with nothing before it, and data.old/README
// has none, since the dot in its folder does not count.
TEST(RenameFiles, GivesNewNamesByPositionInTheSameFolder) {
  struct Case {
    const char* name;
    RenameOptions options;
    Names files;     // relative to the folder, in list order
    Names expected;  // new names, in list order
  };
  // In the last case nothing is trimmed and a dot is always put before the typed extension: " a ",
  // number 000 and ".txt" give " a 000..txt".
  const Case cases[] = {
      {"prefix",
       Options(true, "img", false, ""),
       {"x.txt", "README", ".profile", "archive.tar.gz", "data.old/README"},
       {"img000.txt", "img001", "img002.profile", "img003.gz", "data.old/img004"}},
      {"extension",
       Options(false, "", true, "htm"),
       {"x.txt", "archive.tar.gz", "README", "data.old/README", ".profile"},
       {"x.htm", "archive.tar.htm", "README.htm", "data.old/README.htm", ".htm"}},
      {"both", Options(true, "p", true, "jpg"), {"x.png", "y"}, {"p000.jpg", "p001.jpg"}},
      {"typed as is", Options(true, " a ", true, ".txt"), {"x.doc"}, {" a 000..txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FileList list;
    for (const std::string& file : c.files) {
      // The content carries the old name, so the checks below notice if two files trade places.
      WriteFile(dir / file, "content of " + file);
      list.push_back(dir / file);
    }

    const RenameReport report = RenameFiles(list, c.options);

    EXPECT_EQ(report.summary, "変更終了");
    EXPECT_TRUE(report.all_done);
    FileList expected;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      expected.push_back(dir / c.expected[i]);
      EXPECT_EQ(ReadFile(dir / c.expected[i]), "content of " + c.files[i]);
      EXPECT_FALSE(Exists(dir / c.files[i])) << c.files[i];
      EXPECT_EQ(report.renamed[i], std::make_pair(dir / c.files[i], dir / c.expected[i]));
    }
    // The list now holds the new paths, so a caller can go on working with the same files.
    EXPECT_EQ(list, expected);
  }
}

TEST(RenameFiles, NumbersFollowListPositionsNotSuccessfulCopies) {
  TempDir dir;
  FileList list;
  for (int i = 0; i < 4; ++i) {
    const std::string path = dir / ("f" + std::to_string(i));
    // Entry 1 has no file but still uses up number 001: f2 becomes n002, not n001.
    if (i != 1) WriteFile(path, std::to_string(i));
    list.push_back(path);
  }

  const RenameReport report = RenameFiles(list, Options(true, "n", false, ""));

  EXPECT_EQ(report.summary, "変更終了\r\n\r\n" + (dir / "f1") + "\r\n" + kNotFoundSentence);
  // The missing entry has left the list, so the list is now shorter than the range of numbers.
  EXPECT_EQ(list, (FileList{dir / "n000", dir / "n002", dir / "n003"}));
  EXPECT_EQ(FolderNames(dir.path()), (Names{"n000", "n002", "n003"}));
  EXPECT_EQ(ReadFile(dir / "n003"), "3");
}

TEST(RenameFiles, NumbersRepeatFromPosition1000AndDoNotOverwrite) {
  TempDir dir;
  FileList list;
  for (int i = 0; i < 1002; ++i) {
    list.push_back(dir / ("f" + std::to_string(i)));
    WriteFile(list.back(), "");
  }
  RenameOptions options = Options(true, "n", false, "");
  // No n000 appears on disk in a dry run, so the clash at position 1000 can only be found by
  // remembering the names given earlier in the run.
  options.dry_run = true;

  const RenameReport report = RenameFiles(list, options);

  // Position 1000 would take 000 again and is passed over; 1001 takes 001 like position 1 before it.
  EXPECT_EQ(report.summary,
            "変更終了\r\n\r\n" + (dir / "f1000") + "\r\n" + (dir / "f1001") + "\r\n" + kExistsSentence);
  ASSERT_EQ(list.size(), 1002u);
  EXPECT_EQ(list[7], dir / "n007");
  EXPECT_EQ(list[42], dir / "n042");
  EXPECT_EQ(list[999], dir / "n999");
  // An entry whose new name is taken stays in the list under its old name and at its old place.
  EXPECT_EQ(list[1000], dir / "f1000");
  EXPECT_EQ(list[1001], dir / "f1001");
}

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(RenameFiles, NeverOverwritesAndNamesEachKindOfFailureInListOrder, "checks Linux mode bits of the copies")
#else
TEST(RenameFiles, NeverOverwritesAndNamesEachKindOfFailureInListOrder) {
  // Seven entries meet different ends in one run: a.htm already exists, b.htm would get its own
  // name, c.txt can be copied but not removed, d.txt is held open, e.txt is missing, and the two f
  // files both want f.htm.
  TempDir dir;
  const std::string taken = dir / "a.txt", same = dir / "b.htm", ro = dir / "c.txt", held = dir / "d.txt";
  const std::string gone = dir / "e.txt", twin1 = dir / "f.txt", twin2 = dir / "f.doc";
  WriteFile(taken, "taken");
  WriteFile(dir / "a.htm", "older file");
  WriteFile(same, "same name");
  WriteFile(ro, "read-only");
  chmod(ro.c_str(), 0444);
  WriteFile(held, "held");
  WriteFile(twin1, "first twin");
  WriteFile(twin2, "second twin");
  // Even a holder that is not exclusive keeps the file from being renamed. The summary puts such a
  // file in the same block as a missing one.
  batchtest::HeldFile holder(held, /*exclusive=*/false);
  // The order decides between the twins: f.txt comes first and gets f.htm, so f.doc finds the name
  // taken.
  FileList list = {taken, same, ro, held, gone, twin1, twin2};

  const RenameReport report = RenameFiles(list, Options(false, "", true, "htm"));

  // The blocks come in a fixed order of kinds, and the paths within a block follow the list: d.txt
  // before e.txt, then a.txt, b.htm and f.doc.
  EXPECT_EQ(report.summary, "変更終了\r\n\r\n" + held + "\r\n" + gone + "\r\n" + kNotFoundSentence +
                                "\r\n\r\n" + taken + "\r\n" + same + "\r\n" + twin2 + "\r\n" +
                                kExistsSentence + "\r\n\r\n" + ro + "\r\n" + kReadOnlyBlock);
  EXPECT_FALSE(report.all_done);
  EXPECT_EQ(ReadFile(dir / "a.htm"), "older file");
  EXPECT_EQ(ReadFile(taken), "taken");
  EXPECT_EQ(ReadFile(same), "same name");
  EXPECT_EQ(ReadFile(ro), "read-only");  // copied, but the source stays
  EXPECT_EQ(ReadFile(dir / "c.htm"), "read-only");
  EXPECT_EQ(batchtest::LinkStat(dir / "c.htm").st_mode & 0777, 0644u);  // the copy is not read-only
  EXPECT_EQ(ReadFile(held), "held");
  EXPECT_EQ(ReadFile(dir / "f.htm"), "first twin");
  EXPECT_EQ(ReadFile(twin2), "second twin");
  // Held and missing files are dropped and those with a taken name keep their old path. The
  // read-only file is listed under its new name although c.txt is still on disk.
  EXPECT_EQ(list, (FileList{taken, same, dir / "c.htm", dir / "f.htm", twin2}));
  EXPECT_EQ(FolderNames(dir.path()),
            (Names{"a.htm", "a.txt", "b.htm", "c.htm", "c.txt", "d.txt", "f.doc", "f.htm"}));
}
#endif

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(RenameFiles, CopyKeepsPermissionBitsButNotReadOnly, "checks Linux mode bits")
#else
TEST(RenameFiles, CopyKeepsPermissionBitsButNotReadOnly) {
  TempDir dir;
  const std::string script = dir / "run.sh";
  WriteFile(script, "#!/bin/sh\n");
  // 0750 already lets the owner write, so the copy gets the same bits; the 0444 source in the test
  // above comes out as 0644.
  chmod(script.c_str(), 0750);
  FileList list = {script};
  RenameFiles(list, Options(false, "", true, "bash"));
  EXPECT_EQ(batchtest::LinkStat(dir / "run.bash").st_mode & 0777, 0750u);
}
#endif

TEST(RenameFiles, TargetThatCannotBeCreatedEndsRunAndKeepsTheList) {
  TempDir dir;
  const std::string a = dir / "a.txt", b = dir / "b.txt";
  WriteFile(a, "a");
  WriteFile(b, "b");
  // A plain file named sub makes it impossible to create anything under "sub/", so the very first
  // copy fails.
  WriteFile(dir / "sub", "a file, not a folder");
  FileList list = {a, b};

  try {
    RenameFiles(list, Options(true, "sub/p", false, ""));
    FAIL() << "no error";
  } catch (const platform::EFCreateError& e) {
    // The prefix is taken as it was typed, "/" and all.
    EXPECT_EQ(std::string(e.what()),
              "ファイル " + dir.path() + platform::kPathSeparator + "sub/p000.txt" + " を作成できません");
  }
  // The exception comes at the first entry, before a source was removed, so the old paths in the
  // list are still right.
  EXPECT_EQ(list, (FileList{a, b}));
  EXPECT_EQ(ReadFile(a), "a");
  EXPECT_EQ(FolderNames(dir.path()), (Names{"a.txt", "b.txt", "sub"}));
}

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(RenameFiles, CopyThatFailsPartWayIsRemovedAndSourceKept, "needs a file-size limit in a child process (fork, setrlimit)")
#else
TEST(RenameFiles, CopyThatFailsPartWayIsRemovedAndSourceKept) {
  TempDir dir;
  const std::string big = dir / "big.txt";
  // Twice the limit set below, so the copy starts well and then runs out of room.
  const std::string content(200000, 'q');
  WriteFile(big, content);
  FileList list = {big};

  // The limit applies to a child process. What the child does to list is not seen here, so the
  // checks rest on its exit code and on the disk.
  const int code = batchtest::RunLimited(100000, [&] {
    try {
      RenameFiles(list, Options(false, "", true, "dat"));
    } catch (const platform::EWriteError& e) {
      // Only the expected message is thrown on. With another text the child would return normally,
      // and the exit code would give it away.
      if (std::string(e.what()) == "ファイル " + (dir / "big.dat") + " に書き込めません") throw;
    }
  });

  EXPECT_EQ(code, batchtest::kChildThrew);
  EXPECT_TRUE(ReadFile(big) == content);
  // The incomplete big.dat is gone again, so a failed copy cannot be taken for a finished one.
  EXPECT_EQ(FolderNames(dir.path()), Names{"big.txt"});
}
#endif

TEST(RenameFiles, DryRunWorksOutNamesAndCollisionsWithoutTouchingFiles) {
  TempDir dir;
  const std::string x = dir / "x.txt", y = dir / "x.doc", z = dir / "z.htm", w = dir / "z.txt";
  for (const std::string& path : {x, y, z, w}) WriteFile(path, "");
  // z.htm leads the list, yet its name still counts as taken when z.txt comes last; x.txt stands
  // before x.doc and so wins x.htm.
  FileList list = {z, x, y, w};
  RenameOptions options = Options(false, "", true, "htm");
  options.dry_run = true;

  const RenameReport report = RenameFiles(list, options);

  // z.htm keeps its own name (already there); x.doc would collide with what x.txt becomes; z.txt may take
  // nothing, as z.htm stays.
  EXPECT_EQ(report.summary, "変更終了\r\n\r\n" + z + "\r\n" + y + "\r\n" + w + "\r\n" + kExistsSentence);
  EXPECT_EQ(list, (FileList{z, dir / "x.htm", y, w}));
  EXPECT_EQ(FolderNames(dir.path()), (Names{"x.doc", "x.txt", "z.htm", "z.txt"}));
}


// Gives path the last-write and last-access time seconds after 1970.
void SetTimesTo(const std::string& path, std::int64_t seconds) {
  const platform::File file = platform::File::OpenForWrite(path);
  // Times are in nanoseconds: 1,500,000,000 seconds become 1.5e18, which still fits a signed
  // 64-bit value. A failed assertion leaves only this helper, and the calling test runs on.
  ASSERT_TRUE(platform::SetFileTimes(file, seconds * 1'000'000'000, seconds * 1'000'000'000)) << path;
}

TEST(RenameFiles, NumbersByTheChosenOrderStartAndWidth) {
  struct Case {
    const char* name;
    RenameOrder order;
    std::uint64_t start;
    // 0 picks the width from the highest number, with at least three digits. From 9998 four files
    // reach 10001, so the first is padded to 09998.
    std::size_t digits;
    // When set, only the last digits are kept: number 1000 in three digits becomes 000. When not
    // set, the number grows past the width.
    bool cut;
    Names expected;  // the new names of the files below, in their list order
  };
  // Each file is last written before the one listed before it, so that mtime reverses the list; natural
  // puts IMG_2 before IMG_02 (the same value, the shorter form first).
  const Names files = {"IMG_10.jpg", "IMG_2.jpg", "IMG_1.jpg", "IMG_02.jpg"};
  const Case cases[] = {
      {"the window's", RenameOrder::kList, 0, 3, true, {"s000.jpg", "s001.jpg", "s002.jpg", "s003.jpg"}},
      {"natural", RenameOrder::kNatural, 0, 3, true, {"s003.jpg", "s001.jpg", "s000.jpg", "s002.jpg"}},
      {"name", RenameOrder::kName, 0, 3, true, {"s002.jpg", "s003.jpg", "s001.jpg", "s000.jpg"}},
      {"mtime", RenameOrder::kModified, 0, 3, true, {"s003.jpg", "s002.jpg", "s001.jpg", "s000.jpg"}},
      {"start", RenameOrder::kList, 1, 3, true, {"s001.jpg", "s002.jpg", "s003.jpg", "s004.jpg"}},
      {"cut", RenameOrder::kList, 998, 3, true, {"s998.jpg", "s999.jpg", "s000.jpg", "s001.jpg"}},
      {"never cut", RenameOrder::kList, 998, 3, false, {"s998.jpg", "s999.jpg", "s1000.jpg", "s1001.jpg"}},
      {"one digit", RenameOrder::kList, 8, 1, false, {"s8.jpg", "s9.jpg", "s10.jpg", "s11.jpg"}},
      {"auto at least 3", RenameOrder::kList, 0, 0, false, {"s000.jpg", "s001.jpg", "s002.jpg", "s003.jpg"}},
      {"auto widens", RenameOrder::kList, 9998, 0, false, {"s09998.jpg", "s09999.jpg", "s10000.jpg", "s10001.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FileList list;
    for (std::size_t i = 0; i < files.size(); ++i) {
      WriteFile(dir / files[i], files[i]);
      // Each file is 1000 seconds older than the one before it, so by mtime the last one listed
      // gets the first number.
      SetTimesTo(dir / files[i], 1'000'000 - static_cast<std::int64_t>(i) * 1000);
      list.push_back(dir / files[i]);
    }
    RenameOptions options = Options(true, "s", false, "");
    options.order = c.order;
    options.start = c.start;
    options.digits = c.digits;
    options.cut_to_digits = c.cut;

    // The plan has to be made while the old files still exist. Below it must match, pair for pair
    // and in the same order, what the run then did.
    const RenamePlan plan = PlanRename(list, options);
    const RenameReport report = RenameFiles(list, options);

    EXPECT_TRUE(report.all_done) << report.summary;
    EXPECT_TRUE(plan.clashes.empty());
    EXPECT_EQ(plan.names, report.renamed);
    // The files hold their old names as content, which shows which file received which number.
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadFile(dir / c.expected[i]), files[i]);
    // Afterwards the list holds the new names in numbering order.
    FileList numbered;
    for (const auto& names : report.renamed) numbered.push_back(names.second);
    EXPECT_EQ(list, numbered);
  }
}

TEST(RenameFiles, NaturalOrderComparesDigitRunsByValue) {
  const Names sorted = {"a.txt", "a1.txt", "a01.txt", "a2.txt", "a10.txt", "a10b.txt", "b", "b0001x", "b2x"};
  TempDir dir;
  FileList list;
  // Filled back to front, so the expected order can only come from the sorting.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    WriteFile(dir / *it, *it);
    list.push_back(dir / *it);
  }
  // The new names do not matter here; ending in .out they meet none of the existing files, so no
  // entry is lost to a clash.
  RenameOptions options = Options(true, "n", true, "out");
  options.order = RenameOrder::kNatural;
  const RenamePlan plan = PlanRename(list, options);
  // Guards the loop below against reading past the end if an entry had been counted as a clash.
  ASSERT_EQ(plan.names.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(plan.names[i].first, dir / sorted[i]);
  }
}

TEST(RenameFiles, PlanFindsEveryClashAndAllowsNamesFreedEarlierInTheRun) {
  using Pair = std::pair<std::string, std::string>;
  // The plan follows the run step by step: position 0 moves p001 to p000, which frees p001 for q
  // at position 1, while r at position 2 finds p002 taken.
  TempDir dir;
  // p001 is freed by the first entry before q's turn; p002 belongs to a file outside the list.
  WriteFile(dir / "p002", "outsider");
  FileList list;
  for (const char* name : {"p001", "q", "r"}) {
    WriteFile(dir / name, name);
    list.push_back(dir / name);
  }
  RenameOptions options = Options(true, "p", false, "");
  const RenamePlan plan = PlanRename(list, options);
  EXPECT_EQ(plan.names, (std::vector<Pair>{{dir / "p001", dir / "p000"}, {dir / "q", dir / "p001"}}));
  // A clash is given with the name the entry wanted, so a caller can show both.
  EXPECT_EQ(plan.clashes, (std::vector<Pair>{{dir / "r", dir / "p002"}}));

  // Two entries to one name.
  TempDir two;
  FileList both = {two / "a.txt", two / "a.doc"};
  WriteFile(both[0], "t");
  WriteFile(both[1], "d");
  const RenamePlan same = PlanRename(both, Options(false, "", true, "htm"));
  EXPECT_EQ(same.names, (std::vector<Pair>{{two / "a.txt", two / "a.htm"}}));
  EXPECT_EQ(same.clashes, (std::vector<Pair>{{two / "a.doc", two / "a.htm"}}));
  // Planning has left the folder as it was.
  EXPECT_EQ(FolderNames(two.path()), (Names{"a.doc", "a.txt"}));
}

TEST(RenameFiles, KeepTimesGivesTheCopyTheOldTimes) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TempDir dir;
    WriteFile(dir / "scan.png", "pixels");
    // A time well in the past, so a copy that gets the current time is clearly later.
    SetTimesTo(dir / "scan.png", 1'500'000'000);
    FileList list = {dir / "scan.png"};
    RenameOptions options = Options(true, "scan", false, "");
    options.keep_times = keep;
    const RenameReport report = RenameFiles(list, options);
    EXPECT_TRUE(report.all_done) << report.summary;
    const auto times = platform::GetFileTimes(dir / "scan000.png");
    ASSERT_TRUE(times.has_value());
    if (keep) {
      EXPECT_EQ(times->modified_ns, 1'500'000'000LL * 1'000'000'000);
      // Under Wine the access time may move by itself, so only the modification time is compared
      // there.
      if (!testsupport::UnderWine()) {
        EXPECT_EQ(times->accessed_ns, 1'500'000'000LL * 1'000'000'000);
      }
    } else {
      EXPECT_GT(times->modified_ns, 1'500'000'000LL * 1'000'000'000);
    }
  }
  // Stands after the loop so that the other checks have run before the test is marked as skipped.
  if (testsupport::UnderWine()) GTEST_SKIP() << testsupport::kWineMovesAccessTimes;
}

}  // namespace
}  // namespace batch
