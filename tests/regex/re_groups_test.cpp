// What the groups of a match hold, checked against the submatch columns of the AT&T regex test suite
// (the rows inside this engine's syntax), and templates that refer to groups.
#include "regex/re_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/messages.h"
#include "regex/regex.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::Sjis;

// Returns the spans as the suite writes them: "(0,3)(0,1)(?,?)".
std::string Written(const TREGroupSpans& spans) {
  std::string out;
  for (const auto& span : spans) {
    out += span ? "(" + std::to_string(span->start) + "," + std::to_string(span->end) + ")" : "(?,?)";
  }
  return out;
}

// Returns the spans of the first match of pattern in text, written as the suite writes them.
std::string FirstMatch(const std::string& pattern, const std::string& text, TMatchCORE_LineSeparator sep = mcls_CRLF) {
  TAWKStr awk;
  awk.SetLineSeparator(sep);
  awk.SetUseGroups(true);
  awk.SetRegExp(pattern);
  std::string first = "NOMATCH";
  awk.ForEachMatchWithGroups(text, [&](const TREGroupSpans& spans) {
    if (first == "NOMATCH") first = Written(spans);
  });
  return first;
}

TEST(TREGroupMatcher, AgreesWithTheSubmatchColumnsOfTheAttSuite) {
  struct Row {
    const char* pattern;
    const char* text;
    const char* spans;  // only the groups the pattern has; the suite leaves out trailing unset ones
  };
  const Row rows[] = {
      {"a($)", "aa", "(1,2)(2,2)"},
      {"(..)*(...)*", "a", "(0,0)(?,?)(?,?)"},
      {"(..)*(...)*", "abcd", "(0,4)(2,4)(?,?)"},
      {"(ab|a)(bc|c)", "abc", "(0,3)(0,2)(2,3)"},
      {"(ab)c|abc", "abc", "(0,3)(0,2)"},
      {"((a|a)|a)", "a", "(0,1)(0,1)(0,1)"},
      {"(a*)(a|aa)", "aaaa", "(0,4)(0,3)(3,4)"},
      {"a*(a.|aa)", "aaaa", "(0,4)(2,4)"},
      {"a(b)|c(d)|a(e)f", "aef", "(0,3)(?,?)(?,?)(1,2)"},
      {"(a|b)?.*", "b", "(0,1)(0,1)"},
      {"(a|b)c|a(b|c)", "ac", "(0,2)(0,1)(?,?)"},
      {"(a|b)c|a(b|c)", "ab", "(0,2)(?,?)(1,2)"},
      {"(a|b)*c|(a|ab)*c", "abc", "(0,3)(1,2)(?,?)"},
      {"(a|b)*c|(a|ab)*c", "xc", "(1,2)(?,?)(?,?)"},
      {"(.a|.b).*|.*(.a|.b)", "xa", "(0,2)(0,2)(?,?)"},
      {"a?(ab|ba)ab", "abab", "(0,4)(0,2)"},
      {"(aa|aaa)*|(a|aaaaa)", "aa", "(0,2)(0,2)(?,?)"},
      {"(a.|.a.)*|(a|.a...)", "aa", "(0,2)(0,2)(?,?)"},
      {"(a)(b)(c)", "abc", "(0,3)(0,1)(1,2)(2,3)"},
      {"((((((((((((((((((((((((((((((x))))))))))))))))))))))))))))))*", "xx",
       "(0,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)"
       "(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)(1,2)"},
      {"a?(ab|ba)*", "ababababababababababababababababababababababababababababababababababababababababa",
       "(0,81)(79,81)"},
      {"((a))", "abc", "(0,1)(0,1)(0,1)"},
      {"(a)b(c)", "abc", "(0,3)(0,1)(2,3)"},
      // The suite's own columns for these four, before other engines changed them: a repetition over an
      // empty span whose operand can match the empty text makes one empty pass.
      {"(a*)*", "-", "(0,0)(0,0)"},
      {"(a*)+", "-", "(0,0)(0,0)"},
      {"(a*|b)*", "-", "(0,0)(0,0)"},
      {"((a*|b))*", "-", "(0,0)(0,0)(0,0)"},
      {"(a+|b)*", "ab", "(0,2)(1,2)"},
      {"(a+|b)+", "ab", "(0,2)(1,2)"},
      {"(a+|b)?", "ab", "(0,1)(0,1)"},
      {"([abc])*d", "abbbcd", "(0,6)(4,5)"},
      {"([abc])*bcd", "abcd", "(0,4)(0,1)"},
      {"(a|b|c|d|e)f", "ef", "(0,2)(0,1)"},
      {"(ab|cd)e", "abcde", "(2,5)(2,4)"},
      {"(a|b)c*d", "abcd", "(1,4)(1,2)"},
      {"(ab|ab*)bc", "abc", "(0,3)(0,1)"},
      {"a([bc]*)c*", "abc", "(0,3)(1,3)"},
      {"a([bc]*)(c*d)", "abcd", "(0,4)(1,3)(3,4)"},
      {"a([bc]+)(c*d)", "abcd", "(0,4)(1,3)(3,4)"},
      {"a([bc]*)(c+d)", "abcd", "(0,4)(1,2)(2,4)"},
      {"(ab|a)b*c", "abc", "(0,3)(0,2)"},
      {"((a)(b)c)(d)", "abcd", "(0,4)(0,3)(0,1)(1,2)(3,4)"},
      {"(bc+d$|ef*g.|h?i(j|k))", "effgz", "(0,5)(0,5)(?,?)"},
      {"(bc+d$|ef*g.|h?i(j|k))", "ij", "(0,2)(0,2)(1,2)"},
      {"(bc+d$|ef*g.|h?i(j|k))", "reffgz", "(1,6)(1,6)(?,?)"},
      {"(((((((((a)))))))))", "a", "(0,1)(0,1)(0,1)(0,1)(0,1)(0,1)(0,1)(0,1)(0,1)(0,1)"},
      {"(.*)c(.*)", "abcde", "(0,5)(0,2)(3,5)"},
      {"a(bc)d", "abcd", "(0,4)(1,3)"},
      {"M[ou]'?am+[ae]r .*([AEae]l[- ])?[GKQ]h?[aeu]+([dtz][dhz]?)+af[iy]", "Muammar Qaddafi",
       "(0,15)(?,?)(10,12)"},
      {"M[ou]'?am+[ae]r .*([AEae]l[- ])?[GKQ]h?[aeu]+([dtz][dhz]?)+af[iy]", "Mu'ammar Qadhdhafi",
       "(0,18)(?,?)(13,15)"},
      {"M[ou]'?am+[ae]r .*([AEae]l[- ])?[GKQ]h?[aeu]+([dtz][dhz]?)+af[iy]", "Moamar Gaddafi",
       "(0,14)(?,?)(9,11)"},
      {"a+(b|c)*d+", "aabcdd", "(0,6)(3,4)"},
      {"^(.+)$", "vivi", "(0,4)(0,4)"},
      {"^([^!.]+).att.com!(.+)$", "gryphon.att.com!eby", "(0,19)(0,7)(16,19)"},
      {"^([^!]+!)?([^!]+)$", "bas", "(0,3)(?,?)(0,3)"},
      {"^([^!]+!)?([^!]+)$", "bar!bas", "(0,7)(0,4)(4,7)"},
      {"^.+!([^!]+!)([^!]+)$", "foo!bar!bas", "(0,11)(4,8)(8,11)"},
      {"((foo)|(bar))!bas", "bar!bas", "(0,7)(0,3)(?,?)(0,3)"},
      {"((foo)|(bar))!bas", "foo!bar!bas", "(4,11)(4,7)(?,?)(4,7)"},
      {"((foo)|(bar))!bas", "foo!bas", "(0,7)(0,3)(0,3)(?,?)"},
      {"(foo|(bar))!bas", "foo!bas", "(0,7)(0,3)(?,?)"},
      {"^(([^!]+!)?([^!]+)|.+!([^!]+!)([^!]+))$", "foo!bar!bas", "(0,11)(0,11)(?,?)(?,?)(4,8)(8,11)"},
      {"^([^!]+!)?([^!]+)$|^.+!([^!]+!)([^!]+)$", "foo!bar!bas", "(0,11)(?,?)(?,?)(4,8)(8,11)"},
      {"^(([^!]+!)?([^!]+)|.+!([^!]+!)([^!]+))$", "bar!bas", "(0,7)(0,7)(0,4)(4,7)(?,?)(?,?)"},
      {".*(/XXX).*", "/XXX", "(0,4)(0,4)"},
      {".*(\\\\XXX).*", "\\XXX", "(0,4)(0,4)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " on " + row.text);
    EXPECT_EQ(FirstMatch(row.pattern, row.text), row.spans);
  }
}

TEST(TREGroupMatcher, CountsDoubleByteCharactersWholeAndKnowsLineEnds) {
  struct Row {
    std::string pattern;
    std::string text;
    const char* spans;
    TMatchCORE_LineSeparator sep = mcls_CRLF;
  };
  const Row rows[] = {
      // 表 and ソ end with the byte 0x5C, which is no backslash here.
      {Sjis("(表|ソ)+(.)"), Sjis("x表ソ表y"), "(1,8)(5,7)(7,8)"},
      {Sjis("([^表]*)表"), Sjis("ソフト表"), "(0,8)(0,6)"},
      {"(a*)$", "baa\r\nb", "(1,3)(1,3)"},
      {"(a*)$", "baa\nb", "(1,3)(1,3)", mcls_LF},
      {"x(^a)|(a)", "\nab", "(1,2)(?,?)(1,2)"},
      {"^(a)", "b\nab", "(2,3)(2,3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(FirstMatch(row.pattern, row.text, row.sep), row.spans);
  }
}

TEST(TAWKStr, TemplatesReferToGroupsOnlyWhenAsked) {
  struct Case {
    bool groups;
    std::string pattern;
    std::string templ;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {true, Sjis("Debian (GNU/Linux|プロジェクト)"), Sjis("\\1（旧&）"), Sjis("Debian GNU/Linux と Debian プロジェクト"),
       Sjis("GNU/Linux（旧Debian GNU/Linux） と プロジェクト（旧Debian プロジェクト）")},
      {false, "a(b)", "\\1", "ab", std::string(1, '\x01')},
      {true, "(a)(b)?c", "[\\2\\1\\0]", "acabc", "[aac][baabc]"},
      {true, "(a)", "\\\\1\\&\\\\\\1", "a", "\\1&\\a"},
      // A group repeated keeps its last pass; the template is expanded per match.
      {true, "(.)+", "<\\1>", "xyz", "<z>"},
      // A lead byte whose second byte is 0x5C does not start an escape.
      {true, Sjis("(a)表1"), Sjis("\\1表1"), Sjis("a表1"), Sjis("a表1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    TAWKStr awk;
    awk.SetUseGroups(c.groups);
    awk.SetRegExp(c.pattern);
    std::string text = c.text;
    awk.ReplaceAll(c.templ, text);
    EXPECT_EQ(text, c.expected);
    // The piece-by-piece replacement gives the same text.
    std::string streamed;
    awk.ReplaceAllTo(c.templ, c.text, [&](std::string_view piece) { streamed += piece; });
    EXPECT_EQ(streamed, c.expected);
  }
}

TEST(TREGroupMatcher, RefusesAMatchWhoseGroupsWouldTakeQuadraticTime) {
  // Each pass of the repetition is one "a", yet its operand's "a.*b" stays alive to the end of the line.
  TAWKStr awk;
  awk.SetUseGroups(true);
  awk.SetRegExp("(a.*b|a)*");
  const std::string text(5000, 'a');
  try {
    awk.ForEachMatchWithGroups(text, [](const TREGroupSpans&) {});
    FAIL() << "no error";
  } catch (const ERegExpParser& e) {
    EXPECT_STREQ(e.what(), kPatternTooComplex);
  }
  // The same pattern on an ordinary line is resolved.
  EXPECT_EQ(FirstMatch("(a.*b|a)*", "aab"), "(0,3)(0,3)");
}

TEST(TAWKStr, RefusesAReferenceToAGroupThePatternLacks) {
  TAWKStr awk;
  awk.SetUseGroups(true);
  awk.SetRegExp("(a)b");
  EXPECT_NO_THROW(awk.CheckTemplate("\\0\\1"));
  try {
    awk.CheckTemplate("xy\\2");
    FAIL() << "no error";
  } catch (const ERegExpParser& e) {
    EXPECT_STREQ(e.what(), kNoSuchGroup);
    EXPECT_EQ(e.ErrorPos(), 3);
  }
  // An error of the text around a reference is placed in the whole template.
  try {
    awk.CheckTemplate("\\1ab\\");
    FAIL() << "no error";
  } catch (const ERegExpParser& e) {
    EXPECT_STREQ(e.what(), kCharAfterBackslash);
  }
  std::string text = "ab";
  EXPECT_THROW(awk.ReplaceAll("\\2", text), ERegExpParser);
  EXPECT_EQ(text, "ab");
  awk.SetUseGroups(false);
  EXPECT_NO_THROW(awk.CheckTemplate("\\2"));
}

}  // namespace
}  // namespace regex
