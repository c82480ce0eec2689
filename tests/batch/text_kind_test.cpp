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

}  // namespace
}  // namespace batch
