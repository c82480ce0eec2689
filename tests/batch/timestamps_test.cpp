#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "batch/operations.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

constexpr char kRemovedBlock[] =
    "以上のファイルは見つからないか読み取り専用のため、\r\nリストから削除しました。";
constexpr char kNotSetSentence[] = "以上のファイルは日時を設定できませんでした。";

// Seconds since 1970 in UTC: 2021-07-01 10:00:00, 2021-01-15 11:00:00, 2020-01-01 00:00:00.
constexpr std::int64_t kSummerNoonUtc = 1625133600;
constexpr std::int64_t kWinterNoonUtc = 1610708400;
constexpr std::int64_t kOldTime = 1577836800;

// Runs each test in central European time, whose offset is one hour in winter and two in summer.
class SetTimeStampsTest : public testing::Test {
 protected:
  SetTimeStampsTest() {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~SetTimeStampsTest() override {
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Writes a file whose last-write and last-access times are kOldTime.
  std::string OldFile(const std::string& name) {
    const std::string path = dir_ / name;
    WriteFile(path, name);
    const timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
  }

  TempDir dir_;
  std::optional<std::string> saved_tz_;
};

TEST_F(SetTimeStampsTest, SetsOnlyTheGivenTimesWithTheOffsetOfTheChosenMoment) {
  struct Case {
    const char* name;
    std::optional<platform::LocalDateTime> modified, accessed;
    timespec expected_modified, expected_accessed;
  };
  const platform::LocalDateTime summer{2021, 7, 1, 12, 0, 0, 250};
  const platform::LocalDateTime winter{2021, 1, 15, 12, 0, 0, 0};
  const Case cases[] = {
      {"last write in summer", summer, std::nullopt, {kSummerNoonUtc, 250000000}, {kOldTime, 0}},
      {"last access in winter", std::nullopt, winter, {kOldTime, 0}, {kWinterNoonUtc, 0}},
      {"both", winter, summer, {kWinterNoonUtc, 0}, {kSummerNoonUtc, 250000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = OldFile("a.txt");
    FileList list = {a};
    TimeOptions options;
    options.modified = c.modified;
    options.accessed = c.accessed;

    const RunReport report = SetTimeStamps(list, options);

    EXPECT_EQ(report.summary, "更新終了");
    EXPECT_TRUE(report.all_done);
    EXPECT_EQ(list, FileList{a});
    const struct stat st = batchtest::LinkStat(a);
    EXPECT_EQ(st.st_mtim.tv_sec, c.expected_modified.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, c.expected_modified.tv_nsec);
    EXPECT_EQ(st.st_atim.tv_sec, c.expected_accessed.tv_sec);
    EXPECT_EQ(st.st_atim.tv_nsec, c.expected_accessed.tv_nsec);
  }
}

TEST_F(SetTimeStampsTest, DropsMissingAndReadOnlyFilesAndNamesFilesWhoseTimesWereNotSet) {
  const std::string a = OldFile("a.txt"), held = OldFile("held.txt"), ro = OldFile("ro.txt");
  const std::string gone = dir_ / "gone.txt", folder = dir_ / "folder";
  chmod(ro.c_str(), 0444);
  mkdir(folder.c_str(), 0755);
  batchtest::HeldFile holder(held, /*exclusive=*/false);
  FileList list = {a, gone, held, ro, folder};
  TimeOptions options;
  options.modified = platform::LocalDateTime{2021, 7, 1, 12, 0, 0, 0};

  const RunReport report = SetTimeStamps(list, options);

  EXPECT_EQ(report.summary, "更新終了\r\n\r\n" + folder + "\r\n" + ro + "\r\n" + gone + "\r\n" +
                                kRemovedBlock + "\r\n\r\n" + held + "\r\n" + kNotSetSentence);
  EXPECT_FALSE(report.all_done);
  EXPECT_EQ(list, (FileList{a, held}));
  EXPECT_EQ(batchtest::LinkStat(a).st_mtim.tv_sec, kSummerNoonUtc);
  EXPECT_EQ(batchtest::LinkStat(held).st_mtim.tv_sec, kOldTime);
  EXPECT_EQ(batchtest::LinkStat(ro).st_mtim.tv_sec, kOldTime);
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
  bad_date.modified = platform::LocalDateTime{2021, 2, 30, 12, 0, 0, 0};
  const Case cases[] = {{"creation time", creation}, {"30 February", bad_date}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = OldFile("a.txt");
    FileList list = {a};

    const RunReport report = SetTimeStamps(list, c.options);

    EXPECT_EQ(report.summary, "更新終了\r\n\r\n" + a + "\r\n" + kNotSetSentence);
    EXPECT_EQ(list, FileList{a});
  }
}

TEST_F(SetTimeStampsTest, DryRunChangesNoTime) {
  const std::string a = OldFile("a.txt");
  FileList list = {a};
  TimeOptions options;
  options.modified = platform::LocalDateTime{2021, 7, 1, 12, 0, 0, 0};
  options.dry_run = true;

  EXPECT_EQ(SetTimeStamps(list, options).summary, "更新終了");
  EXPECT_EQ(batchtest::LinkStat(a).st_mtim.tv_sec, kOldTime);
}

}  // namespace
}  // namespace batch
