// Token streams of the scanner in and out of bracket expressions, and its errors.
#include "regex/re_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "regex/messages.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::DumpCode;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Returns one token as the tables below write it: 'a' for tk_Char, 'a'-'z' for tk_Range, the
// operator itself for the other kinds, END for tk_End.
std::string TokenText(const TREScanner& scanner) {
  switch (scanner.Token()) {
    case tk_Char:
      return "'" + DumpCode(scanner.Char()) + "'";
    case tk_Range:
      // RangeEnd() keeps its value when later tokens are read, so it means something only while
      // the current token is tk_Range.
      return "'" + DumpCode(scanner.Char()) + "'-'" + DumpCode(scanner.RangeEnd()) + "'";
    case tk_Bar:
      return "|";
    case tk_LParen:
      return "(";
    case tk_RParen:
      return ")";
    case tk_Star:
      return "*";
    case tk_Plus:
      return "+";
    case tk_QMark:
      return "?";
    case tk_ClassOpen:
      return "[";
    case tk_NegClassOpen:
      return "[^";
    case tk_ClassClose:
      return "]";
    case tk_Dot:
      return ".";
    case tk_LineHead:
      return "^";
    case tk_LineTail:
      return "$";
    case tk_End:
      return "END";
  }
  return "?";
}

// Scans the whole pattern and returns its tokens separated by spaces.
std::string Tokens(std::string_view pattern) {
  TREScanner scanner(pattern);
  std::string result;
  // The loop ends at tk_End or by an exception from GetToken(). The error test below relies on
  // that exception passing through.
  for (;;) {
    const TRETokenKind kind = scanner.GetToken();
    EXPECT_EQ(kind, scanner.Token());
    if (!result.empty()) result += ' ';
    result += TokenText(scanner);
    if (kind == tk_End) return result;
  }
}

TEST(TREScanner, TokenKindsKeepTheirValues) {
  // The numeric values and the one-byte size are pinned, so reordering or inserting kinds in the
  // enumeration fails here.
  EXPECT_EQ(tk_Char, 0);
  EXPECT_EQ(tk_Range, 1);
  EXPECT_EQ(tk_ClassOpen, 8);
  EXPECT_EQ(tk_NegClassOpen, 9);
  EXPECT_EQ(tk_End, 14);
  EXPECT_EQ(sizeof(TRETokenKind), 1u);
}

TEST(TREScanner, CutsPatternsIntoTokens) {
  struct Case {
    std::string pattern;
    std::string tokens;
  };
  // A hyphen makes a range only between two characters: "[a-c-e]" gives the range a to c, then a
  // plain hyphen, then e. Only a "^" directly after "[" negates, so the second one in "[^^" is a
  // character. The second byte of 0x835C equals the backslash and must not start an escape. That
  // literal is split before "b" because "b" is a hex digit and would otherwise be taken into the
  // escape.
  const Case cases[] = {
      {"", "END"},
      {"a|b*", "'a' | 'b' * END"},
      {"(a)+?.^$", "( 'a' ) + ? . ^ $ END"},
      {"{},-", "'0x7B' '0x7D' ',' '0x2D' END"},
      {"\\]\\[\\*]", "']' '[' '*' ] END"},  // escaped characters are never operators
      {"\x83\x41\x83\x5C"
       "b",
       "'0x8341' '0x835C' 'b' END"},
      {"[^a-z]", "[^ 'a'-'z' ] END"},
      {"[a-]", "[ 'a' '0x2D' ] END"},
      {"[-a]", "[ '0x2D' 'a' ] END"},
      {"[]", "[ ] END"},
      {"[^]", "[^ ] END"},
      {"[a\\]]", "[ 'a' ']' ] END"},
      {"[]a]", "[ ] 'a' ] END"},  // a first "]" closes the class at once
      {"[\\x41-\\x5a]", "[ 'A'-'Z' ] END"},
      {"[a-c-e]", "[ 'a'-'c' '0x2D' 'e' ] END"},
      {"[a-a]", "[ 'a'-'a' ] END"},
      {"[^^.*(|[]", "[^ '^' '.' '*' '(' '|' '[' ] END"},
      {"[a-\x83\x41]", "[ 'a'-'0x8341' ] END"},
      {"[\x83\x41-]", "[ '0x8341' '0x2D' ] END"},
      {"[\\--\\]]", "[ '0x2D'-']' ] END"},
      {"[\\n\\t]", "[ '0xA' '0x9' ] END"},
      {"a[b]c", "'a' [ 'b' ] 'c' END"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes unprintable bytes, which keeps patterns with double-byte characters
    // readable in the failure message.
    SCOPED_TRACE(testing::PrintToString(c.pattern));
    EXPECT_EQ(Tokens(c.pattern), c.tokens);
  }
}

TEST(TREScanner, CharHoldsTheFirstCharacterOfOperatorTokens) {
  struct Case {
    std::string pattern;
    TRETokenKind kind;
    TREChar code;
  };
  // Both class openings report "[", so the kind alone tells whether the class is negated. The end
  // token reports 0.
  const Case cases[] = {
      {"(", tk_LParen, '('},   {"[a]", tk_ClassOpen, '['}, {"[^a]", tk_NegClassOpen, '['},
      {"^", tk_LineHead, '^'}, {"$", tk_LineTail, '$'},    {"", tk_End, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern));
    TREScanner scanner(c.pattern);
    EXPECT_EQ(scanner.GetToken(), c.kind);
    EXPECT_EQ(scanner.Char(), c.code);
  }
}

TEST(TREScanner, RangeEndSurvivesOtherTokensAndEndRepeats) {
  TREScanner scanner("[a-c]x");
  EXPECT_EQ(scanner.GetToken(), tk_ClassOpen);
  EXPECT_TRUE(scanner.InClass());
  EXPECT_EQ(scanner.GetToken(), tk_Range);
  EXPECT_EQ(scanner.GetToken(), tk_ClassClose);
  EXPECT_FALSE(scanner.InClass());
  EXPECT_EQ(scanner.GetToken(), tk_Char);
  // The range was read two tokens earlier; neither "]" nor "x" has overwritten its end.
  EXPECT_EQ(scanner.RangeEnd(), 'c');
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(scanner.GetToken(), tk_End);
    // The pattern has six characters, so the end lies at position 7, and asking again does not
    // move past it.
    EXPECT_EQ(scanner.Position(), 7);
  }
}

TEST(TREScanner, ReportsErrorsAtTheScanPosition) {
  struct Case {
    std::string pattern;
    std::string error;
  };
  // Positions count bytes from 1 and mostly point just past what was read. In "[z-a]" the "a" is
  // byte 4, so the bad range is reported at 5. With the two-byte 0x8341 as its start the same
  // error comes at 6; as a signed 16-bit value that code would be negative and the range would
  // pass. A lone lead byte is reported at its own position: 2 in "a\x82".
  const Case cases[] = {
      {"[", SyntaxError(kNeedRightBracket, 2)},
      {"[^", SyntaxError(kNeedRightBracket, 3)},
      {"[a", SyntaxError(kNeedRightBracket, 3)},
      {"[ab", SyntaxError(kNeedRightBracket, 4)},
      {"[a-", SyntaxError(kNeedRightBracket, 4)},
      {"[a-c", SyntaxError(kNeedRightBracket, 5)},
      {"[z-a]", SyntaxError(kBadCharRange, 5)},
      {"[\x83\x41-a]", SyntaxError(kBadCharRange, 6)},  // codes compare unsigned
      {"[a-\\", SyntaxError(kCharAfterBackslash, 5)},
      {"[\\", SyntaxError(kCharAfterBackslash, 3)},
      {"ab\\", SyntaxError(kCharAfterBackslash, 4)},
      {"\\x", SyntaxError(kBadHexCode, 3)},
      {"[\\xz]", SyntaxError(kBadHexCode, 5)},
      {"\\400000", SyntaxError(kBadOctCode, 8)},
      {"a\x82", SyntaxError(kBadDoubleByte, 2)},
      {"[a\x82", SyntaxError(kBadDoubleByte, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern));
    // The tokens are thrown away; only the error raised on the way to the end counts.
    EXPECT_EQ(SyntaxErrorOf([&] { Tokens(c.pattern); }), c.error);
  }
}

TEST(TREScanner, SetRegExpStrRestartsOutsideBrackets) {
  TREScanner scanner("[ab");
  EXPECT_EQ(scanner.GetToken(), tk_ClassOpen);
  EXPECT_EQ(scanner.GetToken(), tk_Char);
  // The pattern ends inside the brackets. The exception leaves the scanner in that state, which
  // gives the restart below something to reset.
  EXPECT_THROW(scanner.GetToken(), ERegExpParser);
  EXPECT_TRUE(scanner.InClass());

  // If the bracket state survived this call, the end of "ab" would raise the missing bracket error
  // instead of giving tk_End.
  scanner.SetRegExpStr("ab");
  EXPECT_FALSE(scanner.InClass());
  EXPECT_EQ(scanner.Position(), 1);
  EXPECT_EQ(scanner.RegExpStr(), "ab");
  EXPECT_EQ(scanner.GetToken(), tk_Char);
  EXPECT_EQ(scanner.GetToken(), tk_Char);
  EXPECT_EQ(scanner.GetToken(), tk_End);
}

}  // namespace
}  // namespace regex
