#include "batch/line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace batch {
namespace {

TEST(JoinCrLf, EndsEveryLineWithCrLf) {
  struct Case {
    std::string text, joined;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc\r\n"},                              // a last line without a break gains one
      {"a\nb\n", "a\r\nb\r\n"},                        // LF lines
      {"a\r\nb", "a\r\nb\r\n"},                        // CR LF counts once
      {"a\rb\r", "a\r\nb\r\n"},                        // a lone CR ends a line
      {"\n\r\n\r", "\r\n\r\n\r\n"},                    // three empty lines
      {"a\n\rb", "a\r\n\r\nb\r\n"},                    // LF CR is two line ends
      {"\x83\x5C\n\x83\x0D", "\x83\x5C\r\n\x83\r\n"},  // bytes are never read as characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(JoinCrLf(c.text), c.joined);
    EXPECT_EQ(JoinCrLf(JoinCrLf(c.text)), c.joined);
  }
}

TEST(ReplacePlain, ReplacesLeftToRightWithoutOverlapOnCharacterStarts) {
  struct Case {
    std::string text, search, replacement, result;
    int count;
  };
  const Case cases[] = {
      {"abcabc", "abc", "x", "xx", 2},
      {"aaa", "aa", "b", "ba", 1},                // no overlap; the first occurrence wins
      {"ABC abc", "abc", "x", "ABC x", 1},        // case-sensitive
      {"ab", "b", "bb", "abb", 1},                // the replacement is never searched again
      {"a&b", "&", "\\&", "a\\&b", 1},            // the replacement is literal
      {"\x83\x5C\\", "\\", "/", "\x83\x5C/", 1},  // 0x5C as the trail byte of a double-byte character
      {"\x83\x5C\x83\x5C", "\x5C\x83", "x", "\x83\x5C\x83\x5C", 0},  // straddles two characters
      {"a\x83\x5C", "\x83\x5C", "x", "ax", 1},
      {"abc", "", "x", "abc", 0},
      {"", "a", "x", "", 0},
      {"ab\x83", "\x83", "x", "abx", 1},  // a lead byte at the very end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.search));
    regex::MatchCount count = -1;
    EXPECT_EQ(ReplacePlain(c.text, c.search, c.replacement, count), c.result);
    EXPECT_EQ(count, c.count);
  }
}

// The check whether a text is joined already looks at many bytes at once; every kind of stray line end, at
// every place relative to those blocks, must still be seen. The join itself is the judge.
TEST(IsCrLfText, AgreesWithTheJoinWhereverAStrayLineEndStands) {
  const std::string strays[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n", "\r\n\n", "\r\n\r\n"};
  for (std::size_t before = 0; before < 140; ++before) {
    for (const std::string& stray : strays) {
      for (const char* ending : {"", "\r\n", "x\r\n", "\r"}) {
        const std::string text = std::string(before, 'a') + stray + std::string(before % 19, 'b') + ending;
        SCOPED_TRACE(testing::PrintToString(text));
        std::string joined;
        JoinCrLfInto(text, joined);
        EXPECT_EQ(IsCrLfText(text), joined == text);
        // The check that looks for zero bytes in the same pass tells the same, and finds a zero byte
        // wherever it stands.
        bool zero = true;
        EXPECT_EQ(IsCrLfText(text, zero), joined == text);
        EXPECT_FALSE(zero);
        std::string with_zero = text;
        with_zero[before % with_zero.size()] = '\0';
        EXPECT_EQ(IsCrLfText(with_zero, zero), IsCrLfText(with_zero));
        EXPECT_TRUE(zero);
      }
    }
  }
  EXPECT_TRUE(IsCrLfText(""));
}

// Long runs of joined lines pass through the joiner without a copy; what comes out must still be the join
// of the whole text, wherever the pieces are cut.
TEST(CrLfJoinerLongRuns, JoinLikeTheWholeText) {
  std::string text;
  for (int i = 0; i < 30000; ++i) {
    text += "line " + std::to_string(i) + (i % 4999 == 0 ? "\n" : i % 7001 == 0 ? "\r" : "\r\n");
  }
  std::string expected;
  JoinCrLfInto(text, expected);
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}, std::size_t{70001}, text.size()}) {
    SCOPED_TRACE(piece);
    std::string out;
    CrLfJoiner joiner([&out](std::string_view part) { out.append(part); });
    for (std::size_t at = 0; at < text.size(); at += piece)
      joiner.Feed(std::string_view(text).substr(at, piece));
    joiner.Finish();
    EXPECT_TRUE(out == expected);
  }
}

}  // namespace
}  // namespace batch
