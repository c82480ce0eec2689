#include "batch/text_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace batch {
namespace {

TEST(TextKind, TellsShiftJisFromUtf8AndByteOrderMarks) {
  struct Case {
    std::string bytes;
    TextKind kind;
  };
  const Case cases[] = {
      {"", TextKind::kShiftJis},
      {"plain ascii\r\n", TextKind::kShiftJis},      // both read it alike
      {"\x83\x5C\x95\x5C", TextKind::kShiftJis},     // ソ表 in Shift-JIS
      {"\x82\xA0", TextKind::kShiftJis},             // あ: a lead byte C2..F4 never
      {"a\xE8\xA1\xA8", TextKind::kUtf8},            // a表
      {"\xEF\xBB\xBF", TextKind::kUtf8Bom},          // a mark alone
      {"\xEF\xBB\xBF\x83\x5C", TextKind::kUtf8Bom},  // the mark decides
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       TextKind::kUtf16},                                         // little-endian
      {std::string("\xFE\xFF\0a", 4), TextKind::kUtf16},          // big-endian
      {"\xE8\xA1", TextKind::kShiftJis},                          // cut short at the end
      {"\xC0\xAF", TextKind::kShiftJis},                          // overlong
      {"\xED\xA0\x80", TextKind::kShiftJis},                      // a surrogate
      {"\xF4\x90\x80\x80", TextKind::kShiftJis},                  // above U+10FFFF
      {"\xF0\x9F\x98\x80", TextKind::kUtf8},                      // U+1F600
      {"\xE8\xA1\xA8\x83", TextKind::kShiftJis},                  // valid, then not
      {"\xEF\xBD\xBF", TextKind::kUtf8},                          // ｿ in UTF-8
      {"\x83\x41\x83\x43\x83\x45\x83\x47", TextKind::kShiftJis},  // アイウエ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DetectTextKind(c.bytes), c.kind);
    // Fed a byte at a time, the scanner comes to the same verdict wherever the cuts fall.
    TextKindScanner scanner;
    for (const char ch : c.bytes) scanner.Feed(std::string_view(&ch, 1));
    EXPECT_EQ(scanner.Kind(), c.kind);
  }
}

// Long ASCII runs are checked many bytes at a time: what stands anywhere in them, at any cut of the
// pieces, must be found as it is byte by byte.
TEST(TextKind, FindsWhatLongAsciiRunsHold) {
  struct Case {
    std::string inserted;
    TextKind kind;
    bool zero;
  };
  const Case cases[] = {
      {"\xE8\xA1\xA8", TextKind::kUtf8, false},               // 表 in UTF-8
      {"\x83\x5C", TextKind::kShiftJis, false},                // ソ in Shift-JIS
      {std::string(1, '\0'), TextKind::kShiftJis, true},        // a zero byte alone
      {std::string("\xE8\xA1\xA8\0", 4), TextKind::kUtf8, true},  // both
      {std::string("\x83\0", 2), TextKind::kShiftJis, true},   // a zero byte after what is no UTF-8
  };
  const std::string ascii(100, 'a');
  for (const Case& c : cases) {
    for (std::size_t at = 0; at <= ascii.size(); at += 7) {
      const std::string bytes = ascii.substr(0, at) + c.inserted + ascii.substr(at);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{33}, bytes.size()}) {
        SCOPED_TRACE(testing::PrintToString(c.inserted) + " at " + std::to_string(at) + ", pieces of " +
                     std::to_string(piece));
        TextKindScanner scanner(true);
        for (std::size_t p = 0; p < bytes.size(); p += piece) {
          scanner.Feed(std::string_view(bytes).substr(p, piece));
        }
        EXPECT_EQ(scanner.Kind(), c.kind);
        EXPECT_EQ(scanner.ZeroByte(), c.zero);
      }
      bool zero = false;
      EXPECT_EQ(DetectTextKind(bytes, zero), c.kind);
      EXPECT_EQ(zero, c.zero);
    }
  }
}

}  // namespace
}  // namespace batch
