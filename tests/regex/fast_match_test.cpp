// The fast searches against the straightforward one: random patterns and Shift-JIS texts, every start
// position, with and without a line head, under both line separators, and whole replacements.
//
// The straightforward search (one walk per start position over the complete automaton) is the
// reference; TREFastMatcher::Search and SearchByWalks must give the same match everywhere. Patterns
// mix anchors in every place, ".", classes, CR and LF, empty alternatives and loops; texts mix CR LF,
// lone CR and LF, double-byte characters whose second byte is 0x5C ("\") or 0x7C ("|"), lone lead
// bytes and zero bytes. ZORVAN_FAST_CASES sets the number of pattern/text pairs (a few thousand by
// default); ZORVAN_FAST_SEED starts the generator elsewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/re_fast_match.h"
#include "regex/re_nfa.h"
#include "regex/re_parser.h"
#include "regex/regex.h"
#include "tests/regex/compare_methods.h"

namespace regex {
namespace {

// Reads a count from the environment, or gives fallback.
std::uint64_t EnvCount(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// Makes random patterns and texts from pieces chosen to meet each other.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

  // A pattern: alternatives of sequences of atoms with postfix operators, groups nested twice.
  std::string Pattern(int depth = 2) {
    std::string out;
    const int alternatives = Below(10) < 7 ? 1 : 2 + Below(2);
    for (int i = 0; i < alternatives; ++i) {
      if (i > 0) out += '|';
      const int atoms = Below(10) < 1 ? 0 : 1 + Below(4);
      for (int j = 0; j < atoms; ++j) {
        out += Atom(depth);
        const int op = Below(12);
        if (op < 4) out += "*+?"[op % 3];
      }
    }
    return out;
  }

  // A text of up to about 40 bytes.
  std::string Text() {
    static const char* const kPieces[] = {
        "a",  "b", "a",        "b",        "ab",       "\r\n",     "\r\n", "\r", "\n",  "^",   "$",
        "\\", "x", "\x83\x5C", "\x95\x5C", "\x81\x7C", "\x82\xA0", "\xB1", "\t", "aaa", "\x82"};
    std::string t;
    const int pieces = Below(16);
    for (int i = 0; i < pieces; ++i) t += kPieces[Below(static_cast<int>(std::size(kPieces)))];
    if (Below(50) == 0) t.insert(static_cast<std::size_t>(Below(static_cast<int>(t.size()) + 1)), 1, '\0');
    return t;
  }

 private:
  std::string Atom(int depth) {
    static const char* const kAtoms[] = {"a",
                                         "b",
                                         "a",
                                         "b",
                                         "^",
                                         "$",
                                         ".",
                                         "[ab]",
                                         "[^a]",
                                         "\\r",
                                         "\\n",
                                         "\r",
                                         "\n",
                                         "\\\\",
                                         "\\^",
                                         "\\$",
                                         "x",
                                         "\x83\x5C",
                                         "[\x83\x5C-\x95\x5C]",
                                         "\x82\xA0",
                                         "[^\\r\\n]",
                                         "\\x0082",
                                         "\\t"};
    if (depth > 0 && Below(6) == 0) {
      // Appended piece by piece: "(" + string draws a false overlap warning from GCC 12 at -O2.
      std::string group = "(";
      group += Pattern(depth - 1);
      group += ')';
      return group;
    }
    return kAtoms[Below(static_cast<int>(std::size(kAtoms)))];
  }

  std::mt19937_64 rng_;
};

// Prints a match for comparisons.
std::string Show(const std::optional<MatchSpan>& m) {
  return m ? std::to_string(m->start) + "-" + std::to_string(m->end) : "none";
}

// Compares every search of the fast matcher with the reference on one pattern and text.
void CompareSearches(TAWKStr& awk, const std::string& pattern, const std::string& full_text) {
  const std::string_view text(full_text.data(), TMatchCORE::TextEnd(full_text));
  const TREFastMatcher& fast = awk.CurrentMatcher();
  const bool anchors = awk.HasLineHead() || awk.HasLineTail();
  for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
    awk.SetLineSeparator(sep);
    const unsigned char sep_byte = sep == mcls_CRLF ? '\r' : '\n';
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
      const std::optional<MatchSpan> head_ref =
          anchors ? awk.SearchAtLineHead(text, pos) : awk.SearchSimple(text, pos);
      const std::optional<MatchSpan> mid_ref = awk.SearchMidLine(text, pos);
      const std::string where = testing::PrintToString(pattern) + " in " + testing::PrintToString(full_text) +
                                " from " + std::to_string(pos) + (sep == mcls_CRLF ? " CRLF" : " LF");
      ASSERT_EQ(Show(fast.Search(text, pos, true, sep_byte)), Show(head_ref)) << where << " at a line head";
      ASSERT_EQ(Show(fast.Search(text, pos, false, sep_byte)), Show(mid_ref)) << where << " mid-line";
      ASSERT_EQ(Show(fast.SearchByWalks(text, pos, true, sep_byte)), Show(head_ref))
          << where << " walks, head";
      ASSERT_EQ(Show(fast.SearchByWalks(text, pos, false, sep_byte)), Show(mid_ref)) << where << " walks";
    }
  }
}

TEST(TREFastMatcher, FindsWhatTheStraightforwardSearchFindsOnRandomPatternsAndTexts) {
  const std::uint64_t cases = EnvCount("ZORVAN_FAST_CASES", 3000);
  Generator gen(EnvCount("ZORVAN_FAST_SEED", 932));
  TAWKStr awk;
  std::uint64_t compiled = 0;
  for (std::uint64_t i = 0; i < cases; ++i) {
    const std::string pattern = gen.Pattern();
    try {
      awk.SetRegExp(pattern);
    } catch (const ERegExpParser&) {
      continue;  // a pattern the generator made faulty ("a**", "(*", ...) says nothing here
    }
    ++compiled;
    // A few texts per pattern, so the states built for one text meet the next.
    for (int j = 0; j < 3; ++j) {
      const std::string text = gen.Text();
      ASSERT_NO_FATAL_FAILURE(CompareSearches(awk, pattern, text));
      ASSERT_NO_FATAL_FAILURE(CompareReplacements(awk, pattern, text));
    }
  }
  EXPECT_GT(compiled, cases / 2) << "the generator makes mostly faulty patterns";
}

TEST(TREFastMatcher, KeepsItsMatchesWhenStatesAreDroppedOrWalksStepWordSets) {
  // A budget of a few states makes nearly every new state drop all others, also while a search holds
  // a list of groups or walks one group alone; walks over sets held in a word start with the first
  // state built instead of once the table is large. Texts are long enough to meet many states.
  struct Setting {
    const char* name;
    std::size_t budget;
    std::size_t bit_walks_after;
  };
  const Setting settings[] = {{"small budget", 2048, kBitWalksAfterBytes},
                              {"word sets", kLazyDfaBudget, 0},
                              {"word sets, small budget", 2048, 0}};
  const std::uint64_t cases = EnvCount("ZORVAN_FAST_CASES", 3000) / 20;
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    Generator gen(EnvCount("ZORVAN_FAST_SEED", 932) + 1);
    TAWKStr awk;
    std::size_t flushes = 0;
    for (std::uint64_t i = 0; i < cases; ++i) {
      const std::string pattern = gen.Pattern();
      try {
        awk.SetRegExp(pattern);
      } catch (const ERegExpParser&) {
        continue;
      }
      TREParser parser(pattern);
      parser.Run();
      TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
      nfa.Build();
      const TREFastMatcher fast(nfa, setting.budget, setting.bit_walks_after);
      std::string text;
      for (int j = 0; j < 4; ++j) text += gen.Text();
      text.resize(TMatchCORE::TextEnd(text));
      for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
        awk.SetLineSeparator(sep);
        const unsigned char sep_byte = sep == mcls_CRLF ? '\r' : '\n';
        const bool anchors = awk.HasLineHead() || awk.HasLineTail();
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
          const std::optional<MatchSpan> head_ref =
              anchors ? awk.SearchAtLineHead(text, pos) : awk.SearchSimple(text, pos);
          const std::string where = testing::PrintToString(pattern) + " in " + testing::PrintToString(text) +
                                    " from " + std::to_string(pos) + (sep == mcls_CRLF ? " CRLF" : " LF");
          ASSERT_EQ(Show(fast.Search(text, pos, true, sep_byte)), Show(head_ref)) << where;
          ASSERT_EQ(Show(fast.Search(text, pos, false, sep_byte)), Show(awk.SearchMidLine(text, pos)))
              << where;
        }
      }
      flushes += fast.FlushCount();
    }
    if (setting.budget < kLazyDfaBudget) {
      EXPECT_GT(flushes, cases) << "the budget is too large to drop states";
    }
  }
}

TEST(TREFastMatcher, AgreesOnHandPickedEdgeCases) {
  struct Case {
    std::string pattern;
    std::string text;
  };
  const Case cases[] = {
      {"a.*z", std::string(300, 'a')},          // no z: every start walks to the end
      {"a.*z|b", std::string(200, 'a') + "b"},  // the later, shorter alternative wins only there
      {"\\\\", "\x83\x5C\\\x83\x5C"},           // a backslash byte inside a character is none
      {"\x83\x5C", "\x83\x83\x5C\x5C"},         // the character starting on a second byte is none
      {"x*", "ab\r\ncd\x82\xA0"},               // empty matches before every character
      {"^", "a\nb\r\nc\n"},                     // line heads after every LF
      {"$", "ab\r\ncd\ne"},                     // line ends before CR (or LF) and at the end
      {"^$|a", "\r\n\n\r\na"},                  // empty lines
      {"a\\r?$", "a\r\na"},                     // a tail anchor passed over by the walk
      {"(a|b)*a(a|b)(a|b)(a|b)", "abababbbaaabbbabab\r\nbbbb"},  // many states
      {"error",
       "terror error\x82"
       "error"},                                                     // a plain string, also after a lead byte
      {"\x92\x75\x8A\xB7", "\x92\x92\x75\x8A\xB7\x92\x75\x8A\xB7"},  // a plain double-byte string
      {"\\x0082", "\x82"},  // a lead byte as the last byte is a one-byte code
      {"", "abc"},          // the empty pattern
  };
  TAWKStr awk;
  for (const Case& c : cases) {
    awk.SetRegExp(c.pattern);
    ASSERT_NO_FATAL_FAILURE(CompareSearches(awk, c.pattern, c.text));
    ASSERT_NO_FATAL_FAILURE(CompareReplacements(awk, c.pattern, c.text));
  }
}

// (a|b)*a followed by groups written-out (a|b) groups: 2^(groups + 1) deterministic states.
std::string ManyStatesPattern(int groups) {
  std::string pattern = "(a|b)*a";
  for (int i = 0; i < groups; ++i) pattern += "(a|b)";
  return pattern;
}

// A text of runs of a and b, as long as size.
std::string AbText(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string text;
  while (text.size() < size) {
    const int run = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < run; ++i) text += (rng() & 1) != 0 ? 'a' : 'b';
    text += (rng() % 4) == 0 ? "\r\n" : " ";
  }
  return text;
}

TEST(TREFastMatcher, SearchesPatternsTooLargeForTheCompleteAutomaton) {
  // Two million states would be needed in all; only those the text leads to are built. The walks of
  // one candidate use the table of single states, or sets held in a word from the start (as they do
  // once that table is large); the straightforward search uses the table either way.
  const std::string pattern = ManyStatesPattern(20);
  TREParser parser(pattern);
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  nfa.Build();
  const std::string text = AbText(20000, 7);
  for (const std::size_t bit_walks_after : {kBitWalksAfterBytes, std::size_t{0}}) {
    SCOPED_TRACE(bit_walks_after);
    const TREFastMatcher fast(nfa, kLazyDfaBudget, bit_walks_after);
    std::size_t pos = 0;
    int matches = 0;
    while (pos < text.size()) {
      const std::optional<MatchSpan> by_walks = fast.SearchByWalks(text, pos, false, '\r');
      ASSERT_EQ(Show(fast.Search(text, pos, false, '\r')), Show(by_walks)) << "from " << pos;
      if (!by_walks) break;
      ++matches;
      pos = by_walks->end;
    }
    EXPECT_GT(matches, 10);
    EXPECT_LT(fast.StateCount(), std::size_t{1} << 21);
  }
}

TEST(TREFastMatcher, DropsAndRebuildsStatesWhenTheBudgetIsSpent) {
  const std::string pattern = ManyStatesPattern(9);
  TREParser parser(pattern);
  parser.Run();
  TRE_NFA nfa(parser, 0xFFFD, 0xFFFE);
  nfa.Build();
  // A budget this small holds about a hundred states, far fewer than the text leads to.
  const TREFastMatcher small(nfa, 4 * 1024);
  TAWKStr awk;
  awk.SetRegExp(pattern);
  const std::string text = AbText(6000, 11);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<MatchSpan> expected = awk.SearchMidLine(text, pos);
    ASSERT_EQ(Show(small.Search(text, pos, false, '\r')), Show(expected)) << "from " << pos;
    ASSERT_EQ(Show(small.SearchByWalks(text, pos, false, '\r')), Show(expected)) << "from " << pos;
    if (!expected) break;
    pos = expected->end;
  }
  EXPECT_GT(small.FlushCount(), 0u);
}

}  // namespace
}  // namespace regex
