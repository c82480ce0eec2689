// The compiled-expression cache: entry 0, insertion at 1, eviction from the end, failures.
#include "regex/re_regexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/messages.h"
#include "regex/regex.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::Sjis;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Counts the patterns it compiles.
class CountingExpression : public TRegularExpression {
 public:
  // Patterns compiled while the base class is being constructed are not recorded here, since a
  // virtual call made during that time does not reach this override.
  std::vector<std::string> compiled;

 protected:
  void CompileExpression(std::string_view pattern) override {
    // Recorded before the base class runs, so a pattern whose compilation throws is counted too.
    compiled.emplace_back(pattern);
    TRegularExpression::CompileExpression(pattern);
  }
};

// Returns the keys of the cache in order.
std::vector<std::string> Keys(const TRegularExpression& re) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < re.CacheCount(); ++i) keys.push_back(re.CacheKey(i));
  return keys;
}

TEST(TRegularExpression, StartsWithTheEmptyPatternInEntryZero) {
  CountingExpression re;
  EXPECT_EQ(re.RegExp(), "");
  EXPECT_EQ(Keys(re), std::vector<std::string>{""});
  EXPECT_TRUE(re.CurrentDFA().InitialState()->Accepting);
  re.SetRegExp("");
  EXPECT_TRUE(re.compiled.empty()) << "the empty pattern is never compiled again";
  EXPECT_EQ(re.CurrentIndex(), 0u);
}

TEST(TRegularExpression, CompilesEachKeyOnceAndInsertsAtOne) {
  CountingExpression re;
  re.SetRegExp("a");
  re.SetRegExp("b");
  // The cache now reads "", "A", "b", "a": each new key goes in at 1 and pushes the older ones
  // back. The next call finds "a" at 3 and compiles nothing.
  re.SetRegExp("A");  // keys differ in letter case
  re.SetRegExp("a");
  const TRE_DFA* a = &re.CurrentDFA();
  EXPECT_EQ(re.compiled, (std::vector<std::string>{"a", "b", "A"}));
  EXPECT_EQ(Keys(re), (std::vector<std::string>{"", "A", "b", "a"}));
  EXPECT_EQ(re.CurrentIndex(), 3u) << "a hit does not move the entry";
  EXPECT_EQ(re.RegExp(), "a");
  re.SetRegExp("a");
  // Comparing addresses shows that selecting the current pattern again keeps the same automaton
  // object, not merely an equal one.
  EXPECT_EQ(&re.CurrentDFA(), a);
  EXPECT_EQ(re.FindInCache("b"), 2);
  EXPECT_EQ(re.FindInCache("B"), -1);
}

TEST(TRegularExpression, EvictsTheLastEntryWhenFullHoweverOftenItWasHit) {
  CountingExpression re;
  // 29 patterns and the empty one make 30 entries. p1 went in first, so the 28 later insertions
  // have pushed it from 1 to 29.
  for (int i = 1; i < 30; ++i) re.SetRegExp("p" + std::to_string(i));
  ASSERT_EQ(re.CacheCount(), 30u);
  EXPECT_EQ(re.CacheKey(29), "p1");
  re.SetRegExp("p1");  // a hit keeps p1 last
  // The cache is full, so the last entry, p1, is dropped. p30 takes index 1 and p2 moves from 28
  // to 29.
  re.SetRegExp("p30");
  EXPECT_EQ(re.CacheCount(), 30u);
  EXPECT_EQ(re.CacheKey(1), "p30");
  EXPECT_EQ(re.CacheKey(29), "p2");
  EXPECT_EQ(re.FindInCache("p1"), -1);
  EXPECT_EQ(re.CacheKey(0), "") << "entry 0 is never evicted";
  re.SetRegExp("p1");
  EXPECT_EQ(re.compiled.back(), "p1") << "an evicted pattern is compiled again";
}

TEST(TRegularExpression, FallsBackToTheEmptyPatternWhenCompilingFails) {
  struct Case {
    std::string pattern;
    std::string error;
  };
  // Nested "+" doubles the automaton at every level, beyond what any budget allows.
  std::string too_complex = std::string(20, '(') + "a";
  // Closes the 20 open parentheses, each with its own "+", giving ((a)+)+ and so on, 20 levels
  // deep.
  for (int i = 0; i < 20; ++i) too_complex += ")+";
  // The number is the error position, counted from 1. "(a" has two characters, so the missing
  // parenthesis is reported at 3, just past the end; the complexity error carries 0.
  const Case cases[] = {
      {"(a", SyntaxError(kNeedRightParen, 3)},
      {"a**", SyntaxError(kNeedCharOrLeftParen, 4)},
      {too_complex, SyntaxError(kPatternTooComplex, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TRegularExpression re;
    re.SetRegExp("x");
    re.SetRegExp("y");
    // "y" is current before this call, so the checks below show that a failure selects entry 0 and
    // not the previous pattern.
    EXPECT_EQ(SyntaxErrorOf([&] { re.SetRegExp(c.pattern); }), c.error);
    EXPECT_EQ(re.RegExp(), "");
    EXPECT_EQ(re.CurrentIndex(), 0u);
    EXPECT_EQ(Keys(re), (std::vector<std::string>{"", "y", "x"}))
        << "the failed entry is gone, the others stay";
  }
}

TEST(TRegularExpression, KeysArePreprocessedPatternsAndPreprocessorErrorsChangeNothing) {
  TAWKStr awk;
  awk.SetUseFuzzyCharDic(true);
  awk.SetRegExp("a");
  EXPECT_EQ(awk.RegExp(), "a");
  // RegExp() returns the text as it was given, while the cache is keyed by the expanded text.
  EXPECT_EQ(awk.CacheKey(awk.CurrentIndex()), Sjis("(Ａ|ａ|A|a)"));
  // The scanner of the preprocessor fails before the cache is touched.
  EXPECT_EQ(SyntaxErrorOf([&] { awk.SetRegExp("[a"); }), SyntaxError(kNeedRightBracket, 3));
  EXPECT_EQ(awk.RegExp(), "a");
  EXPECT_EQ(awk.CacheKey(awk.CurrentIndex()), Sjis("(Ａ|ａ|A|a)"));
}

TEST(TRegularExpression, ClearCacheKeepsOnlyTheEmptyPattern) {
  TRegularExpression re;
  re.SetRegExp("a");
  // "a" is current here, so clearing must also move the selection back to entry 0.
  re.ClearCache();
  EXPECT_EQ(Keys(re), std::vector<std::string>{""});
  EXPECT_EQ(re.RegExp(), "");
  EXPECT_TRUE(re.CurrentDFA().InitialState()->Accepting);
}

}  // namespace
}  // namespace regex
