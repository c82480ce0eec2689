// Shapes of the nondeterministic automaton: state numbering, transition order, anchors, budgets.
#include "regex/re_nfa.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "regex/messages.h"
#include "regex/re_parser.h"
#include "tests/support/automaton_dump.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::DumpNfa;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Parses pattern and returns its built automaton's dump.
struct Built {
  std::string dump;
  bool head;
  bool tail;
};

Built BuildNfa(std::string_view pattern) {
  TREParser parser(pattern);
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  nfa.Build();
  return {DumpNfa(nfa), nfa.LineHeadUsed(), nfa.LineTailUsed()};
}

TEST(TRE_NFA, NumbersStatesAndOrdersTransitionsAsTheConstructionCreatesThem) {
  struct Case {
    std::string pattern;
    std::string dump;
    bool head;
    bool tail;
  };
  const Case cases[] = {
      {"", "0: eps>1 | 1:", false, false},
      {"a", "0: a>1 | 1:", false, false},
      // The middle state of the outer concatenation is made first.
      {"abc", "0: a>3 | 1: | 2: c>1 | 3: b>2", false, false},
      // Both loop states come before the operand; the loop's exit goes to the front of state 2.
      {"a*", "0: eps>2 | 1: | 2: eps>1 a>3 | 3: eps>2", false, false},
      {"a+", "0: a>2 | 1: | 2: eps>3 | 3: eps>1 a>4 | 4: eps>3", false, false},
      {"a?", "0: eps>1 a>1 | 1:", false, false},
      {"[a-c]x|y", "0: y>1 a-c>2 | 1: | 2: x>1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Built built = BuildNfa(c.pattern);
    EXPECT_EQ(built.dump, c.dump);
    EXPECT_EQ(built.head, c.head);
    EXPECT_EQ(built.tail, c.tail);
  }
}

TEST(TRE_NFA, AnchorsOnlyWhereTheyLeaveTheEntryOrEnterTheExit) {
  struct Case {
    std::string pattern;
    std::string dump;
    bool head;
    bool tail;
  };
  const Case cases[] = {
      {"^$", "0: head>2 | 1: | 2: tail>1", true, true},
      {"^a|b", "0: b>1 head>2 | 1: | 2: a>1", true, false},
      {"(^a)?b", "0: eps>2 head>3 | 1: | 2: b>1 | 3: a>2", true, false},
      {"a$|b", "0: b>1 a>2 | 1: | 2: tail>1", false, true},
      // Elsewhere they are the characters themselves.
      {"a^b", "0: a>3 | 1: | 2: b>1 | 3: ^>2", false, false},
      {"(^a)*", "0: eps>2 | 1: | 2: eps>1 ^>4 | 3: eps>2 | 4: a>3", false, false},
      {"a$b", "0: a>3 | 1: | 2: b>1 | 3: $>2", false, false},
      {"(a$)*", "0: eps>2 | 1: | 2: eps>1 a>4 | 3: eps>2 | 4: $>3", false, false},
      // "$+" is "$" then "$*": the first copy ends in the middle state, not in the exit.
      {"$+", "0: $>2 | 1: | 2: eps>3 | 3: eps>1 $>4 | 4: eps>3", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Built built = BuildNfa(c.pattern);
    EXPECT_EQ(built.dump, c.dump);
    EXPECT_EQ(built.head, c.head);
    EXPECT_EQ(built.tail, c.tail);
  }
}

TEST(TRE_NFA, CutsRangesAtTheHighestTextCodeSoReservedLabelsStayUnambiguous) {
  struct Case {
    std::string pattern;
    std::string dump;
  };
  const Case cases[] = {
      // No text character has these codes; a label 0xFFFF would otherwise be an empty move and
      // 0xFFFD a line head.
      {"\\xffff", "0: | 1:"},
      {"\\xfffd", "0: | 1:"},
      {"[a-\\xffff]", "0: a-0xFCFF>1 | 1:"},
      {"\\xfcff", "0: 0xFCFF>1 | 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(BuildNfa(c.pattern).dump, c.dump);
  }
}

TEST(TRE_NFA, BuildsLongPatternsWithoutDeepRecursion) {
  // A literal is a left-leaning chain of concatenations as deep as it is long.
  const std::string pattern(200'000, 'a');
  TREParser parser(pattern);
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  nfa.Build();
  EXPECT_EQ(nfa.StateCount(), 200'001);
  EXPECT_EQ(nfa.TransitionCount(), 200'000);
}

TEST(TRE_NFA, RefusesAutomataBeyondItsBudget) {
  // Every "+" generates its operand twice, so twenty nested ones would need millions of states.
  std::string pattern = "a";
  for (int i = 0; i < 20; ++i) pattern = "(" + pattern + ")+";
  TREParser parser(pattern);
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  EXPECT_EQ(SyntaxErrorOf([&] { nfa.Build(); }), SyntaxError(kPatternTooComplex, 0));
}

TEST(TRE_NFA, RejectsANodeOfAnUnknownKind) {
  TREParser parser("");
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  nfa.Build();
  TRENode odd;
  odd.Kind = static_cast<TRENodeKind>(9);
  try {
    nfa.GenerateStateList(&odd, 0, 1);
    FAIL() << "no exception";
  } catch (const ERegExpParser&) {
    FAIL() << "a syntax error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kNfaCannotHappen);
  }
}

}  // namespace
}  // namespace regex
