// Patterns searched for without their automaton - a few plain strings, runs of one set of one-byte
// codes: the matches of every method agree where those searches have their edges - a string or run
// found from the second byte of a double-byte character, a try that fails at a lead byte, strings
// that begin or end other strings, strings longer than one machine word, matches at the very end of
// the text, and patterns that look like such a run but are not.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "regex/regex.h"

namespace regex {
namespace {

// The matches of the current pattern in text, found with method.
std::vector<std::pair<std::size_t, std::size_t>> Matches(TAWKStr& awk, TMatchMethod method,
                                                         const std::string& text) {
  awk.SetMatchMethod(method);
  std::vector<std::pair<std::size_t, std::size_t>> found;
  const int count =
      awk.ForEachMatch(text, [&](std::size_t start, std::size_t end) { found.emplace_back(start, end); });
  EXPECT_EQ(static_cast<std::size_t>(count), found.size());
  awk.SetMatchMethod(mm_Fast);
  return found;
}

// Checks that the fast search finds in text exactly what the straightforward search and the walks do,
// under both line separators, and that replacing gives the same text.
void ExpectSameMatches(const std::string& pattern, const std::string& text) {
  SCOPED_TRACE(testing::PrintToString(pattern) + " in " + testing::PrintToString(text.substr(0, 40)) + " (" +
               std::to_string(text.size()) + " bytes)");
  TAWKStr awk;
  awk.SetRegExp(pattern);
  for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
    awk.SetLineSeparator(sep);
    const auto reference = Matches(awk, mm_Reference, text);
    EXPECT_EQ(Matches(awk, mm_Fast, text), reference);
    EXPECT_EQ(Matches(awk, mm_Walks, text), reference);
    // Counting goes its own way for these patterns: without visiting the matches.
    EXPECT_EQ(awk.CountMatches(text), static_cast<MatchCount>(reference.size()));
    std::string fast_text = text;
    std::string ref_text = text;
    awk.SetMatchMethod(mm_Reference);
    awk.ReplaceAll("<&>", ref_text);
    awk.SetMatchMethod(mm_Fast);
    awk.ReplaceAll("<&>", fast_text);
    EXPECT_TRUE(fast_text == ref_text);
  }
}

// Returns text repeated times times.
std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(WordSetSearch, FindsTheLeftmostLongestStringAtCharacterBoundaries) {
  struct Case {
    std::string pattern;
    std::string text;
  };
  const std::string lead = "\x83";
  const Case cases[] = {
      {"sys|system|sy", "a system sys sy s"},                    // strings that begin others: longest
      {"error|server|backup|data|system", "servers dataerror"},  // strings that end others
      {"ab|b", lead + "ab" + lead + "bb"},                       // "a" and the first "b" are second bytes
      {"\x83\x5C|\\\\", "\x83\x5C\\\\" + lead + "\\\x83\x5C"},   // a second byte 0x5C beside a real one
      {"\x92\x75\x8A\xB7|\x8A\xB7", "\x92\x75\x8A\xB7\x8A\xB7\x92\x8A\xB7"},
      {"a|bc", "bcab" + lead},  // a lead byte alone at the end
      {"\x83"
       "abX|ab",
       "\x83"
       "ab\x83"
       "abX"},                                   // after a failed try at a lead byte, its second is none
      {"x|yz", "yzyzy"},                         // a partial string at the end
      {"a|abc", "abxab a"},                      // a one-byte string lets any pair of it through
      {"\\\\\x82\xA0?", "\x83\\\x82\\\x81|\\"},  // the same with a double-byte third character
      {"x|y", ""},
      {"x|y", "xyx"},  // one-byte strings to the last byte
      {"abcdefghij|abcdefghijk|abcdefghiX", "abcdefghijkabcdefghijabcdefghiXabcdefghi"},  // past 8 bytes
      {"(ab|cd)(ef|gh)", "abghcdefabef"},  // strings spelled through groups
      {"\r\n|\n", "a\r\nb\nc\r"},          // line ends as plain bytes
  };
  for (const Case& c : cases) {
    ExpectSameMatches(c.pattern, c.text);
    // Long enough for the vector steps, with the strings on both sides of every 32-byte step.
    ExpectSameMatches(c.pattern, Repeat(c.text + "-", 40));
  }
}

TEST(ByteRunSearch, FindsWholeRunsFromCharacterBoundaries) {
  struct Case {
    std::string pattern;
    std::string text;
  };
  const std::string lead = "\x83";
  const Case cases[] = {
      {"[0-9]+", lead + "12" + lead + "3 45"},   // "1" and "3" are second bytes
      {"[0-9]+", ""},                            // nothing to search
      {"[0-9]+", "a1b22c333"},                   // a run that ends the text
      {"[0-9]+", "abc9"},                        // a run of the last byte alone
      {"[0-9]+", "12" + lead},                   // a lone lead byte after the run
      {"[0-9]+", "x" + lead},                    // no run, a lone lead byte last
      {"[0-9][0-9]*", "1 22 333"},               // the same runs, written otherwise
      {"(a|b)+", "abcba" + lead + "ab"},         // a set of two, the first a second byte
      {"a+", "baaab" + lead + "aa"},             // a set of one
      {"\\\\+", "\\\\" + lead + "\\\\" + lead},  // 0x5C, also as a second byte
      {"[0-9]+x?", "12x3"},                      // not a run: an end that may go on
      {"[0-9]+|x", "12x3"},                      // not a run: another start
      {"[0-9\x82\xA0]+",
       "1\x82\xA0"
       "2\x82\xA1"},           // not a run: a double-byte code in the set
      {"[0-9]*", "a12b"},      // not a run: matches nothing as well
      {"[0-9]+$", "12\r\n3"},  // not a run: an anchor
      {"[0-9]+(ab)?", "12ab3a"},
  };
  for (const Case& c : cases) {
    ExpectSameMatches(c.pattern, c.text);
    ExpectSameMatches(c.pattern, Repeat(c.text + "-", 40));
  }
}

// Runs are found through bit masks of 64-byte words, made for 1 KiB at a time: runs that cross a word or
// a window, a run longer than a window, and lead bytes in runs of their own (which make a digit after
// them a second byte or not), at every alignment.
TEST(ByteRunSearch, FindsRunsAcrossTheWordsAndWindowsOfItsMasks) {
  std::string text;
  for (int i = 0; i < 400; ++i) {
    text += std::string(static_cast<std::size_t>(i % 7), static_cast<char>('0' + i % 10));
    text += i % 3 == 0 ? "\x83" : "x";
    text += std::string(static_cast<std::size_t>(i % 5), '\x95');
  }
  text += std::string(2500, '7') + "\x83" + "1";
  for (const std::string& before :
       {std::string(), std::string("y"), std::string("\x95"), std::string("yy\x83")}) {
    ExpectSameMatches("[0-9]+", before + text);
  }
  // A zero byte ends the text searched; the run search finds it as it marks the set's bytes.
  for (const std::size_t at : {0, 1, 63, 64, 700, 1023, 1024, 1025, 2200}) {
    std::string cut = text;
    cut[at] = '\0';
    ExpectSameMatches("[0-9]+", cut);
  }
}

}  // namespace
}  // namespace regex
