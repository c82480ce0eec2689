// Local moments to UTC file times across daylight-saving changes, and file times set on an open file.
#include "platform/file_time.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <ctime>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::int64_t kSecond = 1'000'000'000;
#ifdef _WIN32
// Windows keeps file times in units of 100 nanoseconds.
constexpr std::int64_t kFileTimeUnit = 100;
#else
constexpr std::int64_t kFileTimeUnit = 1;
#endif

// Returns ns as the file system keeps it: rounded down to its unit.
std::int64_t AsKept(std::int64_t ns) {
  const std::int64_t rest = ns % kFileTimeUnit;
  return ns - (rest < 0 ? rest + kFileTimeUnit : rest);
}

#ifdef _WIN32
// Windows converts by the system's time zone, which a process cannot change for itself (Wine takes it from
// TZ when it starts; ctest --preset windows sets TZ=Europe/Berlin). The object only tells whether the zone
// in force is the one asked for, by its offsets in minutes west of UTC.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    TIME_ZONE_INFORMATION info;
    const DWORD kind = GetTimeZoneInformation(&info);
    const std::string name = zone;
    if (name == "UTC") {
      matches_ = info.Bias == 0 && (kind == TIME_ZONE_ID_UNKNOWN || info.DaylightBias == 0);
    } else if (name == "Europe/Berlin") {
      matches_ = info.Bias == -60 && info.DaylightBias == -60 && info.DaylightDate.wMonth == 3;
    }
  }
  bool Matches() const { return matches_; }

 private:
  bool matches_ = false;
};
#else
// Sets TZ for the life of the object and restores what was there before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool Matches() const { return true; }

 private:
  std::optional<std::string> old_;
};
#endif

TEST(LocalToUtcNanoseconds, AppliesTheOffsetInForceOnThatDate) {
  ScopedTimeZone zone("Europe/Berlin");
  if (!zone.Matches()) GTEST_SKIP() << "the system's time zone is not Central European time";
  struct Case {
    LocalDateTime local;
    std::int64_t utc_seconds;
    std::int64_t extra_ns;
  };
  const Case cases[] = {
      {{2024, 1, 15, 12, 0, 0, 0}, 1705316400, 0},  // winter: UTC+1
      {{2024, 7, 15, 12, 0, 0, 0}, 1721037600, 0},  // summer: UTC+2
      {{2024, 7, 15, 12, 0, 0, 250}, 1721037600, 250'000'000},
      {{2024, 3, 31, 1, 59, 59, 0}, 1711846799, 0},           // the last second before the clocks go forward
      {{2024, 3, 31, 3, 0, 0, 0}, 1711846800, 0},             // the first second after
      {{2024, 10, 27, 3, 30, 0, 0}, 1729996200, 0},           // after the clocks went back
      {{1969, 12, 31, 23, 59, 59, 500}, -3601, 500'000'000},  // before 1970
      {{2024, 2, 29, 0, 0, 0, 0}, 1709161200, 0},             // a leap day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local.year << "-" << c.local.month << "-" << c.local.day << " "
                                    << c.local.hour << ":" << c.local.minute);
    const auto ns = LocalToUtcNanoseconds(c.local);
    ASSERT_TRUE(ns.has_value());
    EXPECT_EQ(*ns, c.utc_seconds * kSecond + c.extra_ns);
  }
}

TEST(LocalToUtcNanoseconds, RefusesFieldsOutOfRangeAndMomentsOutsideTheSpan) {
  ScopedTimeZone zone("UTC");
  const LocalDateTime refused[] = {
      {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},  {2023, 2, 29, 0, 0, 0, 0},
      {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000},
      {2024, 1, 1, -1, 0, 0, 0}, {2300, 1, 1, 0, 0, 0, 0},  {1601, 1, 1, 0, 0, 0, 0},
  };
  for (const LocalDateTime& local : refused) {
    SCOPED_TRACE(testing::Message() << local.year << "-" << local.month << "-" << local.day << " "
                                    << local.hour << ":" << local.minute << ":" << local.second << "."
                                    << local.millisecond);
    EXPECT_FALSE(LocalToUtcNanoseconds(local).has_value());
  }
  if (zone.Matches()) {
    EXPECT_EQ(LocalToUtcNanoseconds({2262, 1, 1, 0, 0, 0, 0}), std::int64_t{9'214'646'400} * kSecond);
  }
}

TEST(SetFileTimes, ChangesOnlyTheTimesGiven) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "x");
  const std::int64_t t1 = 1'000'000'000 * kSecond + 123'456'789;
  const std::int64_t t2 = -86'400 * kSecond + 5;  // a day before 1970
  {
    File file = File::OpenForWrite(path);
    ASSERT_TRUE(SetFileTimes(file, t1, t1));
    ASSERT_TRUE(SetFileTimes(file, t2, std::nullopt));
  }
  auto times = GetFileTimes(path);
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->modified_ns, AsKept(t2));
  EXPECT_EQ(times->accessed_ns, AsKept(t1));
  {
    File file = File::OpenForWrite(path);
    ASSERT_TRUE(SetFileTimes(file, std::nullopt, t2));
    ASSERT_TRUE(SetFileTimes(file, std::nullopt, std::nullopt));
  }
  times = GetFileTimes(path);
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->modified_ns, AsKept(t2));
  EXPECT_EQ(times->accessed_ns, AsKept(t2));
}

TEST(SetFileTimes, HandsTheCreationTimeToTheSystemWhereItCanBeSet) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  const File file = File::OpenForWrite(dir / "f");
  const std::int64_t created = 1'700'000'000 * kSecond + 123'456'789;
  EXPECT_EQ(SetFileTimes(file, std::nullopt, std::nullopt, created), kCanSetCreationTime);
  if (!kCanSetCreationTime) return;
  // Checked at the hand-over: Wine does not keep creation times. The system's unit is 100 ns.
  const HandedFileTimes handed = LastHandedFileTimes();
  EXPECT_EQ(handed.created_ns, AsKept(created));
  EXPECT_FALSE(handed.modified_ns.has_value());
  EXPECT_FALSE(handed.accessed_ns.has_value());
}

TEST(SetFileTimes, FailsWithoutAnOpenFile) {
  EXPECT_FALSE(SetFileTimes(File(), 0, 0));
  TempDir dir;
  EXPECT_FALSE(GetFileTimes(dir / "missing").has_value());
}

}  // namespace
}  // namespace platform
