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
    int count = -1;
    EXPECT_EQ(ReplacePlain(c.text, c.search, c.replacement, count), c.result);
    EXPECT_EQ(count, c.count);
  }
}

}  // namespace
}  // namespace batch
