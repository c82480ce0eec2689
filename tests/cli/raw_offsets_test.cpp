// Mapping match offsets of the joined text (lines each followed by CR LF) back to the stored bytes.
#include "cli/raw_offsets.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

// Joins the lines of stored bytes the way a replacement sees them; an independent model of the line rules.
std::string Joined(std::string_view stored) {
  std::string joined;
  std::string line;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\r' || stored[i] == '\n') {
      if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') ++i;
      joined += line + "\r\n";
      line.clear();
    } else {
      line += stored[i];
    }
  }
  if (!line.empty()) joined += line + "\r\n";
  return joined;
}

struct Case {
  std::string stored;
  Range joined;  // a match in Joined(stored)
  Range raw;     // where it lies in stored
  const char* why;
};

TEST(RawOffsetMap, MapsMatchesBackToStoredBytes) {
  const Case cases[] = {
      // CR LF files map one to one.
      {"ab\r\ncd\r\n", {4, 6}, {4, 6}, "crlf line"},
      {"ab\r\ncd\r\n", {1, 5}, {1, 5}, "crlf across a line end"},
      {"ab\r\ncd\r\n", {3, 3}, {3, 3}, "crlf empty match before LF"},
      // LF files: the joined CR LF stands for the one stored LF.
      {"ab\ncd\n", {4, 6}, {3, 5}, "lf second line"},
      {"ab\ncd\n", {2, 4}, {2, 3}, "lf the whole line end"},
      {"ab\ncd\n", {2, 3}, {2, 3}, "lf only the joined CR covers the LF"},
      {"ab\ncd\n", {3, 4}, {2, 3}, "lf only the joined LF covers the LF"},
      {"ab\ncd\n", {1, 5}, {1, 4}, "lf across a line end"},
      {"ab\ncd\n", {3, 3}, {2, 2}, "lf empty match before the joined LF lies before the stored LF"},
      {"ab\ncd\n", {8, 8}, {6, 6}, "lf empty match at the end"},
      {"ab\ncd\n", {0, 8}, {0, 6}, "lf everything"},
      // A lone CR is a line end as well.
      {"ab\rcd", {4, 6}, {3, 5}, "cr second line"},
      {"ab\rcd", {1, 3}, {1, 3}, "cr b and the joined CR"},
      // The CR LF after a last line without a line end stands for nothing.
      {"ab\rcd", {5, 7}, {4, 5}, "no final end: d and the joined CR"},
      {"ab\rcd", {6, 8}, {5, 5}, "no final end: the appended CR LF"},
      {"ab", {0, 4}, {0, 2}, "no final end: everything"},
      {"ab", {3, 4}, {2, 2}, "no final end: the appended LF"},
      // Empty lines and mixed line ends.
      {"\n\n", {2, 4}, {1, 2}, "second empty line"},
      {"a\r\r\nb", {3, 5}, {2, 4}, "a CR LF after a lone CR"},
      {"a\r\r\nb", {5, 6}, {4, 5}, "the line after them"},
      {"\x83\x5C\n\x83\x5C", {4, 6}, {3, 5}, "double-byte characters keep their bytes"},
      {"", {0, 0}, {0, 0}, "empty file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RawOffsetMap map(c.stored);
    ASSERT_EQ(map.JoinedSize(), Joined(c.stored).size());
    EXPECT_EQ(map.Map(c.joined.first, c.joined.second), c.raw);
  }
}

TEST(RawOffsetMap, LineContentMapsToEqualBytes) {
  // Wherever a joined range holds no line-end byte, the stored range must hold the very same bytes.
  for (const std::string stored : {"ab\ncd\r\nef\rgh", "x\n\ny\r\r\nzz", "\r\n\nq"}) {
    SCOPED_TRACE(testing::PrintToString(stored));
    RawOffsetMap map(stored);
    const std::string joined = Joined(stored);
    for (std::size_t s = 0; s <= joined.size(); ++s) {
      for (std::size_t e = s; e <= joined.size(); ++e) {
        const std::string part = joined.substr(s, e - s);
        if (part.find_first_of("\r\n") != std::string::npos) continue;
        const auto [rs, re] = map.Map(s, e);
        EXPECT_EQ(stored.substr(rs, re - rs), part) << s << ".." << e;
      }
    }
  }
}

}  // namespace
}  // namespace cli
