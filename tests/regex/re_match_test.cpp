// The three searches of the match core under both line separators, and the longest-match walks.
#include "regex/re_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::Sjis;

// Which search a case runs.
enum class Proc { kSimple, kAtLineHead, kMidLine };

// A search result as the tables write it: "1-4" or "none".
std::string Show(const std::optional<MatchSpan>& m) {
  return m ? std::to_string(m->start) + "-" + std::to_string(m->end) : "none";
}

struct Case {
  std::string pattern;
  std::string text;
  TMatchCORE_LineSeparator separator;
  Proc proc;
  std::string expected;
  std::size_t from = 0;
};

// Runs the case's search.
std::string Run(const Case& c) {
  TMatchCORE core;
  core.SetLineSeparator(c.separator);
  core.SetRegExp(c.pattern);
  switch (c.proc) {
    case Proc::kSimple:
      return Show(core.SearchSimple(c.text, c.from));
    case Proc::kAtLineHead:
      return Show(core.SearchAtLineHead(c.text, c.from));
    case Proc::kMidLine:
      return Show(core.SearchMidLine(c.text, c.from));
  }
  return "?";
}

void RunAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern) + " in " + testing::PrintToString(c.text) +
                 (c.separator == mcls_CRLF ? " CRLF" : " LF") + " proc " +
                 std::to_string(static_cast<int>(c.proc)));
    EXPECT_EQ(Run(c), c.expected);
  }
}

constexpr auto CRLF = mcls_CRLF;
constexpr auto LF = mcls_LF;
constexpr auto kSimple = Proc::kSimple;
constexpr auto kHead = Proc::kAtLineHead;
constexpr auto kMid = Proc::kMidLine;

TEST(TMatchCORE, FindsTheLeftmostThenLongestMatch) {
  RunAll({
      {"abc|ab", "xabcd", CRLF, kSimple, "1-4"},
      {"a*", "bbb", CRLF, kSimple, "0-0"},
      {"x", "abc", CRLF, kSimple, "none"},
      {"x*", "", CRLF, kSimple, "0-0"},
      {"b+", "abbbc", LF, kSimple, "1-4"},
      {"b", "abcb", CRLF, kSimple, "3-4", 2},
      // "." never reads CR or LF, so a match cannot run over a line end.
      {"a.c", "a\r\nc abc", CRLF, kSimple, "5-8"},
      {"a\r\nc", "a\r\nc", CRLF, kSimple, "0-4"},
  });
}

TEST(TMatchCORE, ReadsDoubleByteCharactersWhole) {
  const std::string so = Sjis("ソ");  // 0x83 0x5C: its trail byte is a backslash
  RunAll({
      {"\\\\", so + "\\", CRLF, kSimple, "2-3"},
      {".", so, CRLF, kSimple, "0-2"},
      {so + "+", "a" + so + so, LF, kSimple, "1-5"},
      {"[^a]", "a" + so, CRLF, kSimple, "1-3"},
      // A lead byte just before the end of the text is a character of its own.
      {".", "\x83", CRLF, kSimple, "0-1"},
      {"\\x83", std::string("\x83\0x", 3), CRLF, kSimple, "0-1"},
  });
}

TEST(TMatchCORE, EndsTheTextAtItsFirstZeroByte) {
  RunAll({
      {"b", std::string("a\0b", 3), CRLF, kSimple, "none"},
      {"a$", std::string("a\0b", 3), CRLF, kHead, "0-1"},
      // A pattern character of code 0 matches nothing: the zero byte is not a character.
      {"\\0", std::string("a\0b", 3), CRLF, kSimple, "none"},
      {"a\\0?", std::string("a\0b", 3), CRLF, kSimple, "0-1"},
  });
}

TEST(TMatchCORE, FindsLineEndsBeforeTheSeparatorAndAtTheEnd) {
  RunAll({
      {"$", "ab\r\ncd", CRLF, kHead, "2-2"},
      {"$", "ab\r\ncd", LF, kHead, "3-3"},
      {"a$", "aa\r\n", CRLF, kHead, "1-2"},
      {"a$", "a\r\n", LF, kHead, "none"},
      {"b$", "ab", CRLF, kMid, "1-2"},
      {"$", "ab", CRLF, kMid, "2-2"},
      {"$", "", CRLF, kHead, "0-0"},
      // Where the walk goes on past a line end, the line end still counts.
      {"a\r?$", "a\r\n", CRLF, kHead, "0-1"},
      {"a\r?$", "a\r\n", LF, kHead, "0-2"},
      {"a(\r\nb)?$", "a\r\nc", CRLF, kHead, "0-1"},
      {"a.*$", "abc\r\nd", CRLF, kHead, "0-3"},
  });
}

TEST(TMatchCORE, FindsLineHeadsAtTheStartAndAfterEveryLf) {
  RunAll({
      {"^b", "ab\nb", CRLF, kHead, "3-4"},
      {"^b", "ab\r\nb", CRLF, kHead, "4-5"},
      {"^", "", CRLF, kHead, "0-0"},
      {"^a", "a", CRLF, kMid, "none"},
      {"^a", "a\na", CRLF, kMid, "2-3"},
      {"^", "a\n", CRLF, kMid, "2-2"},
      {"^$", "a\n\nb", LF, kMid, "2-2"},
      {"^$", "a\r\n\r\nb", CRLF, kMid, "3-3"},
      {"^a|ab", "ab", CRLF, kHead, "0-2"},
      // The walk without the line head is tried too, also where the line-head walk fails.
      {"^b|x*", "", CRLF, kHead, "0-0"},
      {"^b|a", "a", CRLF, kHead, "0-1"},
      {"^b|a", "\na", CRLF, kMid, "1-2"},
  });
}

TEST(TMatchCORE, TreatsAnAnchorInTheMiddleAsACharacter) {
  RunAll({
      {"a$b|a.c", "a$b", CRLF, kHead, "0-3"},
      {"a$b|a.c", "a$c", CRLF, kHead, "0-3"},
      {"a$b|a.c", "axc", CRLF, kHead, "0-3"},
      {"a^b", "xa^b", LF, kSimple, "1-4"},
      {"(^a)*", "^a^a", LF, kSimple, "0-4"},
  });
}

TEST(TMatchCORE, LongestMatchWalksFromTheGivenState) {
  TMatchCORE core;
  core.SetRegExp("ab*");
  const TRE_DFAState* initial = core.CurrentDFA().InitialState();
  EXPECT_EQ(core.LongestMatch("xabbc", 1, initial), std::optional<std::size_t>(4));
  EXPECT_EQ(core.LongestMatch("xabbc", 0, initial), std::nullopt);
  EXPECT_EQ(core.LongestMatch("abc", 0, nullptr), std::nullopt);
  EXPECT_EQ(TMatchCORE::NextState(initial, 'b'), nullptr);
  EXPECT_EQ(TMatchCORE::NextState(nullptr, 'a'), nullptr);
  EXPECT_TRUE(core.IsLineSeparator('\r'));
  core.SetLineSeparator(mcls_LF);
  EXPECT_TRUE(core.IsLineSeparator('\n'));
  EXPECT_FALSE(core.IsLineSeparator('\r'));
}

}  // namespace
}  // namespace regex
