// Replacement passed to a sink piece by piece: the same text as the whole-text replacement, pieces of
// bounded size, and a faulty template that raises before anything is passed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "regex/messages.h"
#include "regex/re_awk.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Returns what ReplaceAllTo passes on; sets count and the size of the largest piece.
std::string Streamed(const TAWKStr& awk, const std::string& templ, const std::string& text, int& count,
                     std::size_t& largest) {
  std::string out;
  largest = 0;
  count = awk.ReplaceAllTo(templ, text, [&](std::string_view piece) {
    out.append(piece);
    largest = std::max(largest, piece.size());
  });
  return out;
}

TEST(TAWKStrReplaceAllTo, PassesOnWhatReplaceAllIntoAppends) {
  std::string many_short;  // many matches close together: far more output than one buffer holds
  for (int i = 0; i < 200000; ++i) many_short += "ab 12\r\n";
  const std::string long_runs = std::string(700000, 'x') + "12" + std::string(700000, 'y') + "\r\n";
  // A replacement larger than the whole buffer, and one that no longer fits behind a long unchanged run.
  const std::string one_long_match = "b" + std::string(300000, 'x') + "b";
  const std::string late_long_match =
      "x" + std::string(200000, 'y') + "x" + std::string(250000, 'y') + std::string(100000, 'x') + "y";
  struct Case {
    std::string pattern, templ, text;
  };
  const Case cases[] = {
      {"[0-9]+", "[&]", "a1b22c333\r\n"},
      {"x*", "-", "abc"},                          // empty matches before every character
      {"\\r\\n", "\\n", "a\r\nb\r\n"},             // line ends taken out
      {"^", "> ", "one\r\ntwo\r\n"},               // empty matches at line heads
      {"\x83\x5C", "&&", "\x83\x5C\x5C\x83\x5C"},  // a double-byte character ending in 0x5C
      {"zzz", "&", "no match here"},               // nothing passed on
      {"[0-9]+", "<&>", many_short},
      {"[0-9]+", "&&&", long_runs},
      {"x+", "<&&>", one_long_match},
      {"x+", "[&]", late_long_match},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + testing::PrintToString(c.text.substr(0, 16)));
    TAWKStr awk;
    awk.SetRegExp(c.pattern);
    std::string expected;
    const int expected_count = awk.ReplaceAllInto(c.templ, c.text, expected);
    int count = 0;
    std::size_t largest = 0;
    const std::string out = Streamed(awk, c.templ, c.text, count, largest);
    EXPECT_EQ(count, expected_count);
    EXPECT_TRUE(out == expected);
    // Pieces stay small (half a MB), except runs of unchanged text passed on as they are (at most 700,002
    // bytes here).
    EXPECT_LE(largest, std::max<std::size_t>(512 * 1024, 700002));
  }
}

TEST(TAWKStrReplaceAllTo, FaultyTemplateRaisesAtTheFirstMatchBeforeAnyPiece) {
  TAWKStr awk;
  awk.SetRegExp("x");
  bool called = false;
  const auto sink = [&](std::string_view) { called = true; };
  EXPECT_EQ(awk.ReplaceAllTo("a\\", "abc", sink), 0);
  EXPECT_EQ(SyntaxErrorOf([&] { awk.ReplaceAllTo("a\\", "abcx", sink); }),
            SyntaxError(kCharAfterBackslash, 3));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace regex
