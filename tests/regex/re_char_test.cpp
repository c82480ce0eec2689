// Reading characters, stepping back, decoding escapes, and quoting metacharacters.
#include "regex/re_char.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/messages.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

TEST(GetChar, StepsOverWholeCharactersAndStopsAtTheEnd) {
  struct Case {
    std::string text;
    std::vector<TREChar> codes;
    std::vector<int> indices;  // index after each read, the last one after the final 0
  };
  const Case cases[] = {
      {"a\x83\x41", {0x61, 0x8341}, {2, 4, 4}},  // a, katakana a
      {"\x83\x5C"
       "b",
       {0x835C, 0x62},
       {3, 4, 4}},                                        // a trail byte 0x5C is no backslash
      {"\x81\x81\x81\x81", {0x8181, 0x8181}, {3, 5, 5}},  // lead-valued trail bytes
      {"\xA6\xDE", {0xA6, 0xDE}, {2, 3, 3}},              // half-width katakana are single bytes
      {"", {}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    int index = 1;
    std::vector<TREChar> codes;
    std::vector<int> indices;
    for (;;) {
      const TREChar ch = GetChar(c.text, index);
      indices.push_back(index);
      if (ch == 0) break;
      codes.push_back(ch);
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(indices, c.indices);
  }
}

TEST(GetChar, ReturnsZeroOutsideTheStringWithoutMoving) {
  for (int start : {-1, 0, 3, 4}) {
    int index = start;
    EXPECT_EQ(GetChar("ab", index), 0);
    EXPECT_EQ(index, start);
  }
}

TEST(GetChar, LeadByteAsLastByteIsAnError) {
  EXPECT_EQ(SyntaxErrorOf([] {
              int index = 2;
              GetChar("a\x82", index);
            }),
            SyntaxError(kBadDoubleByte, 2));
  EXPECT_EQ(SyntaxErrorOf([] {
              int index = 1;
              GetChar("\xFC", index);
            }),
            SyntaxError(kBadDoubleByte, 1));
}

TEST(UngetChar, ReturnsToTheStartOfThePreviousCharacter) {
  struct Case {
    std::string text;
    int from;
    int to;
  };
  const Case cases[] = {
      {"[\x83\x41", 4, 2},          // after "ア" in "[ア"
      {"[a", 3, 2},                 //
      {"ab", 2, 1},                 //
      {"ab", 1, 1},                 // nothing before
      {"ab", 0, 0},                 //
      {"\x83\x41", 3, 1},           // a double-byte character at the very start
      {"\x81\x81\x81\x81", 5, 3},   // a run of lead-valued bytes from the start pairs up from there
      {"[\x81\x81\x81\x81", 6, 4},  // the same run after a single-byte character
      {"x\x81\x81"
       "a",
       5, 4},  // "a" after a double-byte character is a single byte
      {"x\x81\x81"
       "a",
       4, 2},                  //
      {"\x83\x5C\x5C", 4, 3},  // "ソ\": the second 0x5C stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " from " + std::to_string(c.from));
    int index = c.from;
    UngetChar(c.text, index);
    EXPECT_EQ(index, c.to);
  }
}

TEST(IsTrailByte, DecidesFromTheLeadByteRunBefore) {
  struct Case {
    std::string text;
    std::vector<bool> trail;  // for every byte
  };
  const Case cases[] = {
      {"a\x83\x41"
       "b",
       {false, false, true, false}},
      {"\x83\x41", {false, true}},
      {"\x81\x81\x81\x81", {false, true, false, true}},
      {"\x83\x5C\x5C", {false, true, false}},
      {"\xB1\x81\x40", {false, false, true}},  // a half-width katakana is not a lead byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::vector<bool> trail;
    for (std::size_t i = 0; i < c.text.size(); ++i)
      trail.push_back(IsTrailByte(c.text.data(), c.text.data() + i));
    EXPECT_EQ(trail, c.trail);
  }
}

TEST(GetCharFromPtr, ReadsUpToTheTerminatorAndNeverPastIt) {
  struct Case {
    const char* text;
    std::vector<TREChar> codes;
  };
  const Case cases[] = {
      {"a\x83\x41", {0x61, 0x8341}},
      {"\x83\x5C"
       "b",
       {0x835C, 0x62}},
      {"a\x82", {0x61, 0x82}},  // a lead byte before the terminator comes alone
      {"\x82", {0x82}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const char* p = c.text;
    std::vector<TREChar> codes;
    while (TREChar ch = GetCharFromPtr(p)) codes.push_back(ch);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(p, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(GetCharFromPtr(p), 0);  // reading again stays on the terminator
    EXPECT_EQ(p, c.text + std::char_traits<char>::length(c.text));
  }
}

TEST(CharToStr, WritesOneOrTwoBytes) {
  struct Case {
    TREChar code;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},      {0x8341, "\x83\x41"},      {0xFCFC, "\xFC\xFC"}, {0xB1, "\xB1"},
      {0x4142, "B"},  // high byte 0x41 is no lead byte: only the low byte remains
      {0xA0A1, "\xA1"}, {0, std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CharToStr(c.code), c.bytes);
  }
}

TEST(DigitValue, AcceptsOnlyAsciiDigits) {
  struct Case {
    TREChar code;
    int hex;
    int oct;
  };
  const Case cases[] = {
      {'0', 0, 0},      {'7', 7, 7},   {'8', 8, -1},  {'9', 9, -1},  {'a', 10, -1},    {'F', 15, -1},
      {'g', -1, -1},    {'G', -1, -1}, {'/', -1, -1}, {':', -1, -1}, {0x824F, -1, -1},  // full-width 0
      {0x0130, -1, -1},  // low byte "0" under a high byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(HexDigitValue(c.code), c.hex);
    EXPECT_EQ(OctDigitValue(c.code), c.oct);
  }
}

TEST(ReadEscape, DecodesEscapesAndLeavesTheRestToTheCaller) {
  struct Case {
    std::string pattern;  // starts with the backslash
    TREChar code;
    int index;  // after the escape
  };
  const Case cases[] = {
      {"\\b", 8, 3},           {"\\n", 10, 3},           {"\\r", 13, 3},
      {"\\t", 9, 3},           {"\\x41", 0x41, 5},       {"\\x82a0", 0x82A0, 7},
      {"\\x414", 0x414, 6},                             // up to four hexadecimal digits
      {"\\x12345", 0x1234, 7},                          // the fifth digit is left
      {"\\xFfFfz", 0xFFFF, 7}, {"\\x4\x83\x41", 4, 4},  // the digits end before a double-byte character
      {"\\101", 'A', 5},       {"\\1018", 'A', 5},       {"\\0", 0, 3},
      {"\\177777", 0xFFFF, 8}, {"\\1777777", 0xFFFF, 8},  // at most six octal digits
      {"\\8", '8', 3},         {"\\9", '9', 3},          {"\\.", '.', 3},
      {"\\\\", '\\', 3},       {"\\]", ']', 3},          {"\\\x83\x41", 0x8341, 4},
      {"\\a", 'a', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern));
    int index = 2;
    EXPECT_EQ(ReadEscape(c.pattern, index), c.code);
    EXPECT_EQ(index, c.index);
  }
}

TEST(ReadEscape, ReportsMalformedEscapes) {
  struct Case {
    std::string pattern;  // starts with the backslash
    std::string error;
  };
  const Case cases[] = {
      {"\\", SyntaxError(kCharAfterBackslash, 2)},  {"a\\", SyntaxError(kCharAfterBackslash, 3)},
      {"\\x", SyntaxError(kBadHexCode, 3)},         {"\\xg", SyntaxError(kBadHexCode, 4)},
      {"\\x\x83\x41", SyntaxError(kBadHexCode, 5)}, {"\\x\x83", SyntaxError(kBadDoubleByte, 3)},
      {"\\200000", SyntaxError(kBadOctCode, 8)},  // the sixth digit passes 0xFFFF
      {"\\777777", SyntaxError(kBadOctCode, 8)},    {"\\\x82", SyntaxError(kBadDoubleByte, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern));
    EXPECT_EQ(SyntaxErrorOf([&] {
                int index = static_cast<int>(c.pattern.find('\\')) + 2;
                ReadEscape(c.pattern, index);
              }),
              c.error);
  }
}

TEST(ReadOctCode, WithoutADigitIsAnError) {
  EXPECT_EQ(SyntaxErrorOf([] {
              int index = 1;
              ReadOctCode("9", index);
            }),
            SyntaxError(kBadOctCode, 2));
  EXPECT_EQ(SyntaxErrorOf([] {
              int index = 1;
              ReadOctCode("", index);
            }),
            SyntaxError(kBadOctCode, 1));
}

TEST(QuoteMetaChars, ProtectsWholeMetacharacterCodesOnly) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"a.b[c]", "a\\.b\\[c\\]"},
      {"^(|)+*?.[]$\\", "\\^\\(\\|\\)\\+\\*\\?\\.\\[\\]\\$\\\\"},
      {"-{},", "-{},"},
      {"\x83\x5C", "\x83\x5C"},  // "ソ": trail byte 0x5C
      {"\x83\x7C"
       "|",
       "\x83\x7C\\|"},  // trail byte 0x7C
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(QuoteMetaChars(c.text), c.quoted);
  }
}

TEST(ERegExpParser, KeepsMessageAndWrapsThePosition) {
  const ERegExpParser error(kBadCharRange, 65536 + 7);
  const std::runtime_error& base = error;
  EXPECT_STREQ(base.what(), kBadCharRange);
  EXPECT_EQ(error.ErrorPos(), 7);
}

}  // namespace
}  // namespace regex
