/*
 * Runs SetTimeStamps on real files in a temporary folder and checks three results against each
 * other: the report, the list it leaves behind and the times read back from disk. The fixture puts
 * the process in central European time, so that local noon in January and in July must come out
 * with different UTC offsets, and skips the tests where that zone is not in effect. Files start
 * out dated 2020-01-01, which makes a time that was wrongly touched, or wrongly left alone,
 * visible in the comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/operations.h"
#include "platform/file.h"
#include "platform/file_time.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Follows the names of the files that were taken off the list.
constexpr char kRemovedBlock[] =
    "以上のファイルは見つからないか読み取り専用のため、\r\nリストから削除しました。";
// Follows the names of files that stay on the list although their times were not set.
constexpr char kNotSetSentence[] = "以上のファイルは日時を設定できませんでした。";

// Seconds since 1970 in UTC: 2021-07-01 10:00:00, 2021-01-15 11:00:00, 2020-01-01 00:00:00.
constexpr std::int64_t kSummerNoonUtc = 1625133600;
constexpr std::int64_t kWinterNoonUtc = 1610708400;
constexpr std::int64_t kOldTime = 1577836800;
constexpr std::int64_t kSecond = 1'000'000'000;

// A moment as seconds and nanoseconds.
struct Moment {
  std::int64_t sec = 0;
  std::int64_t nsec = 0;
  // {1625133600, 250000000} gives 1625133600250000000, which fits in 64 bits.
  std::int64_t ns() const { return sec * kSecond + nsec; }
};

// Returns the last-write and last-access times of path.
std::pair<std::int64_t, std::int64_t> TimesOf(const std::string& path) {
  const std::optional<platform::FileTimes> times = platform::GetFileTimes(path);
  // A failed read yields -1 for both times, which no expected value equals, so the comparison
  // fails instead of an empty optional being read.
  if (!times) return {-1, -1};
  return {times->modified_ns, times->accessed_ns};
}

// Runs each test in central European time, whose offset is one hour in winter and two in summer. Windows
// takes the zone from the system (Wine from TZ when it starts, which ctest --preset windows sets).
class SetTimeStampsTest : public testing::Test {
 protected:
  SetTimeStampsTest() {
    // Copied into a string before setenv runs, which may invalidate the pointer getenv returned.
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
#ifndef _WIN32
    // POSIX counts offsets west of Greenwich as positive, so CET-1 is one hour ahead of UTC.
    // Summer time runs from the last Sunday of March to the last Sunday of October. The rules
    // stand in the string itself, so no zone database is needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
#endif
  }
  ~SetTimeStampsTest() override {
#ifndef _WIN32
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
  }
  void SetUp() override {
    // Local noon on 15 January must be 11:00 UTC; otherwise every expected value below would be
    // off. Skipping in SetUp keeps the test body from running.
    if (platform::LocalToUtcNanoseconds({2021, 1, 15, 12, 0, 0, 0}) != kWinterNoonUtc * kSecond) {
      GTEST_SKIP() << "the system's time zone is not central European time";
    }
  }

  // Writes a file whose last-write and last-access times are kOldTime.
  std::string OldFile(const std::string& name) {
    const std::string path = dir_ / name;
    WriteFile(path, name);
    const platform::File file = platform::File::OpenForWrite(path);
    // Set after the text is written, because writing moves the last-write time.
    platform::SetFileTimes(file, kOldTime * kSecond, kOldTime * kSecond);
    return path;
  }

  TempDir dir_;
  // Empty when TZ was not set at all, in which case the destructor removes it rather than setting
  // it to an empty string.
  std::optional<std::string> saved_tz_;
};

TEST_F(SetTimeStampsTest, SetsOnlyTheGivenTimesWithTheOffsetOfTheChosenMoment) {
  struct Case {
    const char* name;
    std::optional<platform::LocalDateTime> modified, accessed;
    Moment expected_modified, expected_accessed;
  };
  // The final 250 is milliseconds and must arrive as 250000000 ns, so a result cut to whole
  // seconds fails.
  const platform::LocalDateTime summer{2021, 7, 1, 12, 0, 0, 250};
  const platform::LocalDateTime winter{2021, 1, 15, 12, 0, 0, 0};
  const Case cases[] = {
      {"last write in summer", summer, std::nullopt, {kSummerNoonUtc, 250000000}, {kOldTime, 0}},
      {"last access in winter", std::nullopt, winter, {kOldTime, 0}, {kWinterNoonUtc, 0}},
      {"both", winter, summer, {kWinterNoonUtc, 0}, {kSummerNoonUtc, 250000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so both times are back at kOldTime before the run.
    const std::string a = OldFile("a.txt");
    FileList list = {a};
    TimeOptions options;
    options.modified = c.modified;
    options.accessed = c.accessed;

    const RunReport report = SetTimeStamps(list, options);

    EXPECT_EQ(report.summary, "更新終了");
    EXPECT_TRUE(report.all_done);
    EXPECT_EQ(list, FileList{a});
    EXPECT_EQ(TimesOf(a).first, c.expected_modified.ns());
    if (!testsupport::UnderWine()) {
      EXPECT_EQ(TimesOf(a).second, c.expected_accessed.ns());
    }
  }
  // Reported as skipped only after all cases have run, so the last-write checks above still count.
  if (testsupport::UnderWine()) GTEST_SKIP() << testsupport::kWineMovesAccessTimes;
}

TEST_F(SetTimeStampsTest, DropsMissingAndReadOnlyFilesAndNamesFilesWhoseTimesWereNotSet) {
  const std::string a = OldFile("a.txt"), held = OldFile("held.txt"), ro = OldFile("ro.txt");
  const std::string gone = dir_ / "gone.txt", folder = dir_ / "folder";
  testsupport::SetReadOnly(ro);
  testsupport::MakeFolder(folder);
  // Lives to the end of the test, so the file is held during the whole run.
  batchtest::HeldFile holder(held, /*exclusive=*/false);
  FileList list = {a, gone, held, ro, folder};
  TimeOptions options;
  options.modified = platform::LocalDateTime{2021, 7, 1, 12, 0, 0, 0};

  const RunReport report = SetTimeStamps(list, options);

  // The dropped files are named in the reverse of their list order: gone, ro, folder go in and
  // folder, ro, gone come out. The folder is treated like a missing file, while held has a block
  // of its own and stays listed.
  EXPECT_EQ(report.summary, "更新終了\r\n\r\n" + folder + "\r\n" + ro + "\r\n" + gone + "\r\n" +
                                kRemovedBlock + "\r\n\r\n" + held + "\r\n" + kNotSetSentence);
  EXPECT_FALSE(report.all_done);
  EXPECT_EQ(list, (FileList{a, held}));
  EXPECT_EQ(TimesOf(a).first, kSummerNoonUtc * kSecond);
  EXPECT_EQ(TimesOf(held).first, kOldTime * kSecond);
  EXPECT_EQ(TimesOf(ro).first, kOldTime * kSecond);
}

TEST_F(SetTimeStampsTest, CreationTimeAndMomentsThatDoNotExistAreNamedNotPretended) {
  struct Case {
    const char* name;
    TimeOptions options;
  };
  TimeOptions creation;
  creation.created = platform::LocalDateTime{2021, 7, 1, 12, 0, 0, 0};
  creation.modified = platform::LocalDateTime{2021, 7, 1, 12, 0, 0, 0};
  TimeOptions bad_date;
  // Each field is in range by itself, but the day does not exist. Rolling it over to 2 March would
  // set a time nobody asked for.
  bad_date.modified = platform::LocalDateTime{2021, 2, 30, 12, 0, 0, 0};
  std::vector<Case> cases = {{"30 February", bad_date}};
  // Where the system sets creation times, the creation time is set like the others (see below).
  if (!platform::kCanSetCreationTime) cases.push_back({"creation time", creation});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = OldFile("a.txt");
    FileList list = {a};

    const RunReport report = SetTimeStamps(list, c.options);

    EXPECT_EQ(report.summary, "更新終了\r\n\r\n" + a + "\r\n" + kNotSetSentence);
    EXPECT_EQ(list, FileList{a});
  }
}

TEST_F(SetTimeStampsTest, HandsTheCreationTimeToTheSystemWhereItCanBeSet) {
  if (!platform::kCanSetCreationTime) GTEST_SKIP() << "this system cannot set creation times";
  const std::string a = OldFile("a.txt");
  FileList list = {a};
  TimeOptions options;
  options.created = platform::LocalDateTime{2021, 1, 15, 12, 0, 0, 0};

  const RunReport report = SetTimeStamps(list, options);

  EXPECT_EQ(report.summary, "更新終了");
  EXPECT_TRUE(report.all_done);
  // Checked where it is handed to the system: Wine keeps no creation time. The other times stay.
  const platform::HandedFileTimes handed = platform::LastHandedFileTimes();
  EXPECT_EQ(handed.created_ns, kWinterNoonUtc * kSecond);
  EXPECT_EQ(TimesOf(a).first, kOldTime * kSecond);
  // GTEST_SKIP returns from the test, so the access-time check has to come last.
  if (testsupport::UnderWine()) GTEST_SKIP() << testsupport::kWineMovesAccessTimes;
  EXPECT_EQ(TimesOf(a).second, kOldTime * kSecond);
}

TEST_F(SetTimeStampsTest, DryRunChangesNoTime) {
  const std::string a = OldFile("a.txt");
  FileList list = {a};
  TimeOptions options;
  options.modified = platform::LocalDateTime{2021, 7, 1, 12, 0, 0, 0};
  options.dry_run = true;

  // The summary is the same as that of a real run; only the unchanged file time tells them apart.
  EXPECT_EQ(SetTimeStamps(list, options).summary, "更新終了");
  EXPECT_EQ(TimesOf(a).first, kOldTime * kSecond);
}

}  // namespace
}  // namespace batch
