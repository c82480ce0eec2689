// The subset construction: state order, sorted disjoint transitions, split labels and the budget.
#include "regex/re_dfa.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "regex/messages.h"
#include "regex/re_nfa.h"
#include "regex/re_parser.h"
#include "tests/support/automaton_dump.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::DumpDfa;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Compiles pattern down to its deterministic automaton.
std::unique_ptr<TRE_DFA> BuildDfa(std::string_view pattern) {
  TREParser parser(pattern);
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  nfa.Build();
  auto dfa = std::make_unique<TRE_DFA>(nfa);
  dfa->Build();
  return dfa;
}

// Returns the pattern (a|b)*a followed by groups written-out (a|b) groups.
std::string ManyStatesPattern(int groups) {
  std::string pattern = "(a|b)*a";
  for (int i = 0; i < groups; ++i) pattern += "(a|b)";
  return pattern;
}

TEST(TRE_DFA, BuildsStatesInTheOrderTheConstructionMeetsThem) {
  struct Case {
    std::string pattern;
    std::string dump;
  };
  const Case cases[] = {
      {"", "0*:"},
      {"a*", "0*: a>1 | 1*: a>1"},
      // One state for both middle states, one accepting state reached on b and on c.
      {"ab|ac", "0: a>1 | 1: b>2 c>2 | 2*:"},
      {"^a", "0: head>1 | 1: a>2 | 2*:"},
      {"a$", "0: a>1 | 1: tail>2 | 2*:"},
      // State 0 lists "b" before "a"; each new label group goes to the front, so the target on "a"
      // is made first. Transitions come out sorted all the same.
      {"ab|b", "0: a>1 b>2 | 1: b>2 | 2*:"},
      {"c|a|b", "0: a>1 b>1 c>1 | 1*:"},
      {"^$|a", "0: a>2 head>1 | 1: tail>2 | 2*:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(DumpDfa(*BuildDfa(c.pattern)), c.dump);
  }
}

TEST(TRE_DFA, SplitsOverlappingLabelsSoEveryCodeReachesEveryState) {
  struct Case {
    std::string pattern;
    std::string dump;
  };
  const Case cases[] = {
      // "$" here is a character inside the range of "."; it leads to both the "b" and the "c" state.
      {"a$b|a.c", "0: a>1 | 1: 0x1-0x9>2 0xB-0xC>2 0xE-#>2 $>3 %-0xFCFC>2 | 2: c>4 | 3: b>4 c>4 | 4*:"},
      {"a^b|a.c", "0: a>1 | 1: 0x1-0x9>2 0xB-0xC>2 0xE-]>2 ^>3 _-0xFCFC>2 | 2: c>4 | 3: b>4 c>4 | 4*:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(DumpDfa(*BuildDfa(c.pattern)), c.dump);
  }
}

TEST(TRE_DFA, KeepsTransitionsSortedDisjointAndSetsUnique) {
  const std::string patterns[] = {
      "a$b|a.c", "[^a]*a$|x^y|(^|b)+", "(a|b)*a(a|b)(a|b)", "[a-m]x|[h-z]y|[^c]z|.", "(\\^|.)*\\$$", "",
  };
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    const auto dfa = BuildDfa(pattern);
    std::set<std::string> sets;
    for (const auto& state : dfa->States()) {
      EXPECT_TRUE(state->Visited);
      EXPECT_TRUE(sets.insert(std::string(state->NFAStates.Bytes())).second) << "two states, one set";
      for (std::size_t i = 0; i < state->Transitions.size(); ++i) {
        const TRE_DFATransition& t = state->Transitions[i];
        EXPECT_LE(t.StartCode, t.EndCode);
        if (i > 0) {
          EXPECT_GT(t.StartCode, state->Transitions[i - 1].EndCode) << "unsorted or overlapping";
        }
      }
    }
  }
}

TEST(TRE_DFA, BuildsLargeAutomataWithinTheBudgetAndRefusesBeyondIt) {
  // Remembering the last thirteen characters takes 2^13 states, besides the initial one.
  EXPECT_EQ(BuildDfa(ManyStatesPattern(12))->States().size(), 8193u);
  // Twenty groups would take two million; the construction stops at its budget instead.
  EXPECT_EQ(SyntaxErrorOf([] { BuildDfa(ManyStatesPattern(20)); }), SyntaxError(kPatternTooComplex, 0));
}

TEST(TRE_NFAStateSet, HoldsStateNumbersAsBits) {
  TRE_NFAStateSet set(17);
  EXPECT_EQ(set.ByteCount(), 3);
  set.Include(0);
  set.Include(9);
  set.Include(16);
  EXPECT_TRUE(set.Has(9));
  EXPECT_FALSE(set.Has(8));
  EXPECT_EQ(set.Members(), (std::vector<int>{0, 9, 16}));
  EXPECT_EQ(set.Bytes(), std::string_view("\x01\x02\x01", 3));
  TRE_NFAStateSet other(17);
  other.Include(16);
  EXPECT_FALSE(set.Equals(other));
  other.IncludeAll(set);
  EXPECT_TRUE(set.Equals(other));
}

}  // namespace
}  // namespace regex
