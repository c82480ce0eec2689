// Replacement of every match, the template syntax and its errors, and a differential test of the
// whole search against the reference model.
#include "regex/re_awk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "regex/messages.h"
#include "regex/regex.h"
#include "tests/support/re_dump.h"
#include "tests/support/reference_matcher.h"

namespace regex {
namespace {

using testsupport::Sjis;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Drives TAWKStr with fixed tables first and with generated input at the end. A typical test gives
// an object a pattern, then calls ReplaceAll, which rewrites the caller's string in place and
// returns the number of matches, or ForEachMatch, which hands out byte offsets with an exclusive
// end. ExpandReplacement and ExpandEscapes need no object, so the template syntax is checked apart
// from searching. Errors are compared as message plus a position counted from 1. The final test
// feeds PatternMaker's output to both the engine and ReferenceReplaceAll and demands equal spans
// and equal text.
constexpr auto CRLF = mcls_CRLF;
constexpr auto LF = mcls_LF;

// For "x*" on "axxb", an empty match at 0 gives "-" and "a" is copied, the match 1 to 3 gives "-",
// and another empty match at 3 gives "-" before "b" is copied: "-a--b", count 3. With CRLF the
// pair "\r\n" is copied as one character; with LF its two bytes are stepped over separately, so
// there is one more match. The "^a" rows also need line starts judged on the whole text, not on
// where the search resumes.
TEST(TAWKStr, ReplacesEveryMatchFromLeftToRight) {
  struct Case {
    std::string pattern;
    std::string templ;
    std::string text;
    TMatchCORE_LineSeparator separator;
    std::string expected;
    int count;
  };
  // In Shift-JIS this character is 0x83 0x5C, and its second byte equals a backslash. The rows
  // using it fail if the search steps by bytes or matches inside a character.
  const std::string so = Sjis("ソ");
  const Case cases[] = {
      {"b", "[&]", "abc", CRLF, "a[b]c", 1},
      {"a|b", "<&>", "abcab", CRLF, "<a><b>c<a><b>", 4},
      {"x", "-", "abc", CRLF, "abc", 0},
      {"x", "-", "", CRLF, "", 0},
      // An empty match is replaced, then one character is copied before the next search; nothing is
      // replaced after the last character.
      {"x*", "-", "abc", CRLF, "-a-b-c", 3},
      {"x*", "-", "axxb", CRLF, "-a--b", 3},
      {"x*", "-", "", CRLF, "-", 1},
      {"x*", "-", so + "a", CRLF, "-" + so + "-a", 2},
      {"x*", "-", "a\r\nb", CRLF, "-a-\r\n-b", 3},
      {"x*", "-", "a\r\nb", LF, "-a-\r-\n-b", 4},
      {"$", "-", "ab\r\ncd", CRLF, "ab-\r\ncd-", 2},
      {"$", "-", "ab\r\ncd", LF, "ab\r-\ncd-", 2},
      {"$", "-", "ab\r\n", CRLF, "ab-\r\n", 1},
      {"^", "-", "a\nb", CRLF, "-a\n-b", 2},
      {"^", "-", "a\n", CRLF, "-a\n-", 2},
      {"^$", "-", "a\n\nb\n", LF, "a\n-\nb\n-", 2},
      {"^a", "-", "aa\naa", CRLF, "-a\n-a", 2},
      {"a.c", "X", "abc\r\na\r\nc", CRLF, "X\r\na\r\nc", 1},
      {"\\\\", "/", so + "\\" + so, CRLF, so + "/" + so, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern) + " in " + testing::PrintToString(c.text));
    TAWKStr awk;
    awk.SetLineSeparator(c.separator);
    awk.SetRegExp(c.pattern);
    std::string text = c.text;
    EXPECT_EQ(awk.ReplaceAll(c.templ, text), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

// A zero byte ends the search but not the string: in "a\0a" only the first "a" is replaced, and
// the rest is carried over unchanged. "$" matches just before the zero byte as it does at the end
// of a text.
TEST(TAWKStr, KeepsEveryByteBehindAZeroByte) {
  struct Case {
    std::string pattern;
    std::string text;
    std::string expected;
    int count;
  };
  using std::string_literals::operator""s;
  // The s suffix keeps the full length of each literal; built from a plain char pointer, the
  // strings would stop at the first zero byte.
  const Case cases[] = {
      {"a", "a\0a"s, "-\0a"s, 1},   {"$", "ab\0cd\r\n"s, "ab-\0cd\r\n"s, 1},
      {"x*", "\0ab"s, "-\0ab"s, 1}, {"x*", "a\0b"s, "-a\0b"s, 1},
      {"x", "a\0x"s, "a\0x"s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern) + " in " + testing::PrintToString(c.text));
    TAWKStr awk;
    awk.SetRegExp(c.pattern);
    std::string text = c.text;
    EXPECT_EQ(awk.ReplaceAll("-", text), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(TAWKStr, ReplacesAMillionMatchesInOnePass) {
  // Copying the rest of the text after every match would take about 10^12 byte copies here.
  TAWKStr awk;
  awk.SetRegExp("a");
  std::string text(1'000'000, 'a');
  EXPECT_EQ(awk.ReplaceAll("bc", text), 1'000'000);
  EXPECT_EQ(text.size(), 2'000'000u);
  EXPECT_EQ(text.find_first_not_of("bc"), std::string::npos);
}

// Same pattern and text as the "-a--b" row above. The empty match at 3 directly follows the match
// ending at 3 and is still reported, and the return value equals the number of callbacks.
TEST(TAWKStr, ForEachMatchReportsWhatReplaceAllReplaces) {
  TAWKStr awk;
  awk.SetRegExp("x*");
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  const int n =
      awk.ForEachMatch("axxb", [&](std::size_t start, std::size_t end) { matches.emplace_back(start, end); });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(matches, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 3}, {3, 3}}));
}

// Escapes are decoded first, and the result is then read for "&". The pair "\&" has to survive the
// first step, or it would end up as the matched text instead of a plain "&".
TEST(TAWKStr, ExpandsTheTemplateForEachMatch) {
  struct Case {
    std::string templ;
    std::string expected;  // for the matched text "M"
  };
  const Case cases[] = {
      {"[&]", "[M]"},
      {"&&", "MM"},
      {"\\&", "&"},
      {"\\\\", "\\"},
      {"\\\\&", "&"},  // the pair becomes one backslash, which then protects the "&"
      {"\\t&", "\tM"},
      {"a\\nb\\r", "a\nb\r"},
      {"\\x41\\101\\q", "AAq"},
      {"\\x8341", Sjis("ア")},
      {Sjis("表&ソ"), Sjis("表Mソ")},  // trail bytes 0x5C are no backslashes
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.templ));
    EXPECT_EQ(TAWKStr::ExpandReplacement(c.templ, "M"), c.expected);
  }
  // The matched text is inserted as it is.
  EXPECT_EQ(TAWKStr::ExpandReplacement("<&>", "\\n&"), "<\\n&>");
}

// For a template that breaks off or has a bad digit, the position is one past the last character
// read: "\200000" has seven characters, its value 65536 exceeds 0xFFFF at the last digit, and the
// error is at 8. A lone lead byte is reported at its own position. In the last row that position
// counts in the expanded template, where the byte is third.
TEST(TAWKStr, ReportsFaultyTemplatesAtTheirTemplatePosition) {
  struct Case {
    std::string templ;
    std::string error;
  };
  const Case cases[] = {
      {"a\\", SyntaxError(kCharAfterBackslash, 3)},
      {"\\&\\", SyntaxError(kCharAfterBackslash, 4)},
      {"\\x", SyntaxError(kBadHexCode, 3)},
      {"\\&\\xg", SyntaxError(kBadHexCode, 6)},
      {"\\200000", SyntaxError(kBadOctCode, 8)},
      {"a\x83", SyntaxError(kBadDoubleByte, 2)},
      // The escape makes a lone lead byte, found when the expanded template is read.
      {"ab\\x83", SyntaxError(kBadDoubleByte, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.templ));
    EXPECT_EQ(SyntaxErrorOf([&] { TAWKStr::ExpandReplacement(c.templ, "M"); }), c.error);
  }
}

// The template is not examined until a match needs it, so a faulty one passes unnoticed on "abc".
// When it does throw, the caller's string must still hold its old content, with no partial
// replacement.
TEST(TAWKStr, RaisesAFaultyTemplateOnlyAtAMatchAndLeavesTheTextAlone) {
  TAWKStr awk;
  awk.SetRegExp("x");
  std::string text = "abc";
  EXPECT_EQ(awk.ReplaceAll("a\\", text), 0);
  text = "axbx";
  EXPECT_EQ(SyntaxErrorOf([&] { awk.ReplaceAll("a\\", text); }), SyntaxError(kCharAfterBackslash, 3));
  EXPECT_EQ(text, "axbx");
}

// Unlike ExpandReplacement, this leaves "&" as an ordinary character.
TEST(TAWKStr, ExpandsEscapes) {
  EXPECT_EQ(TAWKStr::ExpandEscapes("a\\nb"), "a\nb");
  EXPECT_EQ(TAWKStr::ExpandEscapes("\\q\\x41&"), "qA&");
  EXPECT_EQ(TAWKStr::ExpandEscapes(Sjis("ソ\\\\")), Sjis("ソ") + "\\");
  EXPECT_EQ(SyntaxErrorOf([] { TAWKStr::ExpandEscapes("ab\\"); }), SyntaxError(kCharAfterBackslash, 4));
}

TEST(TAWKStr, RecompilesWhenADictionarySwitchChanges) {
  TAWKStr awk;
  EXPECT_FALSE(awk.UseFuzzyCharDic());
  EXPECT_FALSE(awk.UseSynonymDic());
  awk.SetRegExp("a");
  std::string text = Sjis("Ａa");
  EXPECT_EQ(awk.ReplaceAll("-", text), 1);
  // SetRegExp is not called again, so the switch alone must make the stored pattern match the
  // full-width letter too, raising the count from 1 to 2.
  awk.SetUseFuzzyCharDic(true);
  EXPECT_TRUE(awk.UseFuzzyCharDic());
  EXPECT_EQ(awk.RegExp(), "a");
  text = Sjis("Ａa");
  EXPECT_EQ(awk.ReplaceAll("-", text), 2);
  awk.SetUseSynonymDic(true);  // there are no synonym dictionaries
  text = Sjis("Ａa");
  EXPECT_EQ(awk.ReplaceAll("-", text), 2);
}

// A failed SetRegExp must not leave the earlier pattern active: "^a" would turn "ab" into "-b"
// with count 1, while the empty pattern matches before each character.
TEST(TAWKStr, MatchesWithTheEmptyPatternAfterAFaultyOne) {
  TAWKStr awk;
  awk.SetRegExp("^a");
  EXPECT_EQ(SyntaxErrorOf([&] { awk.SetRegExp("(a"); }), SyntaxError(kNeedRightParen, 3));
  EXPECT_EQ(awk.RegExp(), "");
  std::string text = "ab";
  EXPECT_EQ(awk.ReplaceAll("-", text), 2);
  EXPECT_EQ(text, "-a-b");
}

// Random patterns over a small alphabet: letters, a double-byte character with trail byte 0x5C, CR
// and LF, the anchors and their escaped characters, classes, groups and the three postfix operators.
class PatternMaker {
 public:
  explicit PatternMaker(unsigned seed) : rng_(seed) {}

  // The depth bounds group nesting: each group passes on one less, so at most two levels occur.
  std::string Pattern() { return Alternation(2); }

  std::string Text() {
    static const char* const kPieces[] = {"a", "b", "a", "b", "\x83\x5C", "\r", "\n", "\r\n", "^", "$", "c"};
    std::string text;
    const int length = Pick(9);
    for (int i = 0; i < length; ++i) text += kPieces[Pick(std::size(kPieces))];
    // About one text in twelve gets a zero byte at a random byte offset, both ends included, hence
    // the + 1. It can fall between the two bytes of a double-byte character.
    if (Pick(12) == 0)
      text.insert(static_cast<std::size_t>(Pick(static_cast<int>(text.size()) + 1)), 1, '\0');
    return text;
  }

 private:
  // Returns 0 to n - 1. n must be at least 1, because n - 1 would wrap around for 0.
  int Pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_));
  }

  std::string Alternation(int depth) {
    std::string result = Sequence(depth);
    while (Pick(4) == 0) result += "|" + Sequence(depth);
    return result;
  }

  // A length of 0 is possible, which yields empty patterns, empty groups and empty alternatives
  // such as "a|".
  std::string Sequence(int depth) {
    std::string result;
    const int length = Pick(4);
    for (int i = 0; i < length; ++i) result += Postfix(depth);
    return result;
  }

  // Adds at most one operator, so "a**" is never generated, but anchors and groups can be
  // repeated, as in "^*".
  std::string Postfix(int depth) {
    static const char* const kOps[] = {"*", "+", "?"};
    std::string result = Primary(depth);
    if (Pick(3) == 0) result += kOps[Pick(3)];
    return result;
  }

  std::string Primary(int depth) {
    static const char* const kAtoms[] = {"a", "b",    "a",    "\x83\x5C", "\\r",    "\\n",  "\r",
                                         ".", "[ab]", "[^a]", "[a-c]",    "[^\\n]", "^",    "$",
                                         "^", "$",    "\\^",  "\\$",      "[$^]",   "\\\\", "[^\\r\\n]"};
    // Without the depth test the recursion through Alternation would have no fixed limit.
    if (depth > 0 && Pick(4) == 0) return "(" + Alternation(depth - 1) + ")";
    return kAtoms[Pick(std::size(kAtoms))];
  }

  // Every draw advances this state, so adding or reordering a Pick call changes all patterns and
  // texts that follow for the same seed.
  std::mt19937 rng_;
};

TEST(TAWKStr, AgreesWithTheReferenceModelOnRandomPatternsAndTexts) {
  PatternMaker maker(20240611);
  for (int p = 0; p < 1500; ++p) {
    const std::string pattern = maker.Pattern();
    // Each separator draws its own four texts, giving 1500 * 2 * 4 = 12,000 comparisons.
    for (const TMatchCORE_LineSeparator separator : {CRLF, LF}) {
      TAWKStr awk;
      awk.SetLineSeparator(separator);
      awk.SetRegExp(pattern);
      for (int t = 0; t < 4; ++t) {
        const std::string text = maker.Text();
        const auto expected = testsupport::ReferenceReplaceAll(pattern, text, separator == CRLF, "<", ">");
        std::vector<testsupport::RefMatch> found;
        awk.ForEachMatch(text, [&](std::size_t start, std::size_t end) { found.push_back({start, end}); });
        std::string replaced = text;
        awk.ReplaceAll("<&>", replaced);
        // Spans and text come from separate calls, so both are compared. ASSERT ends the test at
        // the first mismatch, leaving one printed case to reproduce.
        ASSERT_TRUE(found == expected.matches && replaced == expected.text)
            << "pattern " << testing::PrintToString(pattern) << " text " << testing::PrintToString(text)
            << (separator == CRLF ? " CRLF" : " LF") << "\nengine    " << testing::PrintToString(replaced)
            << "\nreference " << testing::PrintToString(expected.text);
      }
    }
  }
}

}  // namespace
}  // namespace regex
