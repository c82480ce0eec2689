// The progress line: silent for a second, then redrawn in place, erased at the end.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A clock that tests move by hand.
struct FakeClock {
  // Value-initialised to the clock's epoch; only differences matter, as each test adds its
  // milliseconds to this field.
  steady_clock::time_point now{};
  ClockFunction Function() {
    // The lambda holds a pointer to this object, not a copy of the time, so moving now is seen at
    // the next call. The FakeClock must therefore outlive the ProgressLine that uses it; the tests
    // declare it first.
    return [this] { return now; };
  }
};

TEST(ProgressLine, AppearsAfterASecondAndIsErasedAtTheEnd) {
  FakeClock clock;
  std::ostringstream err;
  {
    // The inner scope destroys the line before the last expectation, which is how the destructor's
    // own erase becomes visible in err.
    ProgressLine line(err, true, 80, clock.Function());
    clock.now += milliseconds(999);
    line.Update(0, 3, "/d/a.txt");
    EXPECT_EQ(err.str(), "");
    // 999 + 1 makes exactly 1000 ms, so the limit itself already counts as a full second.
    clock.now += milliseconds(1);
    line.Update(1, 3, "/d/b.txt");
    EXPECT_EQ(err.str(), "\r\x1b[K処理中 1/3 /d/b.txt");
    EXPECT_TRUE(line.Shown());
    // Redrawn at most every tenth of a second.
    clock.now += milliseconds(50);
    line.Update(2, 3, "/d/c.txt");
    EXPECT_EQ(err.str(), "\r\x1b[K処理中 1/3 /d/b.txt");
    clock.now += milliseconds(50);
    line.Update(2, 3, "/d/c.txt");
    EXPECT_EQ(err.str(), "\r\x1b[K処理中 1/3 /d/b.txt\r\x1b[K処理中 2/3 /d/c.txt");
  }
  EXPECT_EQ(err.str(), "\r\x1b[K処理中 1/3 /d/b.txt\r\x1b[K処理中 2/3 /d/c.txt\r\x1b[K");
}

TEST(ProgressLine, ALineErasedPartWayWaitsItsTurn) {
  FakeClock clock;
  std::ostringstream err;
  ProgressLine line(err, true, 80, clock.Function());
  clock.now += milliseconds(1000);
  line.Update(1, 3, "a");
  line.Finish();
  // Finish does not restart the wait: 99 ms after the drawing is still too early, and 1 ms more is
  // enough.
  clock.now += milliseconds(99);
  line.Update(2, 3, "b");
  EXPECT_FALSE(line.Shown());
  clock.now += milliseconds(1);
  line.Update(2, 3, "b");
  // The erase sequence appears twice in a row: Finish wrote the first, and the second opens the
  // new drawing.
  EXPECT_EQ(err.str(), "\r\x1b[K処理中 1/3 a\r\x1b[K\r\x1b[K処理中 2/3 b");
  line.Finish();
}

TEST(ProgressLine, DrawsNothingWithoutATerminal) {
  FakeClock clock;
  std::ostringstream err;
  {
    ProgressLine line(err, false, 80, clock.Function());
    // Five seconds is well past the delay, so only the false flag can keep the line silent.
    clock.now += milliseconds(5000);
    line.Update(1, 2, "/d/a.txt");
    EXPECT_FALSE(line.Shown());
  }
  EXPECT_EQ(err.str(), "");
}

TEST(ProgressLine, KeepsTheLineNarrowerThanTheTerminal) {
  FakeClock clock;
  std::ostringstream err;
  ProgressLine line(err, true, 24, clock.Function());
  clock.now += milliseconds(1000);
  line.Update(7, 9, "/very/long/folder/name/file.txt");
  // "処理中 7/9 " takes 11 columns; 12 remain for the path, one column stays free.
  EXPECT_EQ(err.str(), "\r\x1b[K処理中 7/9 .../file.txt");
  line.Finish();
}

TEST(FitToColumns, CutsFromTheLeftAtCharacterBoundaries) {
  struct Case {
    std::string text;
    int columns;
    std::string fitted;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"abcdef", 5, "...ef"},
      {"/日本語/ファイル", 10, "...ァイル"},  // never half a wide character: 3 + 3 * 2 = 9 columns
      {"abcdef", 2, ".."},
      {"abcdef", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
    // Three columns hold "abc" whole, so no dots are added; at two columns even the dots are cut,
    // giving "..".
    EXPECT_EQ(FitToColumns(c.text, c.columns), c.fitted);
  }
}

}  // namespace
}  // namespace cli
