// The shortcuts of the fast searches on texts long enough for their vector steps: the byte-pair and
// plain-string scans against plain loops, and whole replacements in long Shift-JIS texts against the
// straightforward search.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "regex/re_prefilter.h"
#include "regex/regex.h"
#include "tests/regex/compare_methods.h"

namespace regex {
namespace {

// Returns bytes drawn from alphabet, so that chosen pairs and strings occur often.
std::string RandomBytes(std::mt19937_64& rng, const std::string& alphabet, std::size_t size) {
  std::string out(size, '\0');
  for (char& c : out) c = alphabet[rng() % alphabet.size()];
  return out;
}

// Bytes from both halves of the byte range, the top bit set and not.
const std::string kAlphabet = "ab\x5C\x7F\x80\x81\x82\xA0\xE0\xFC\xFF\r\n";

TEST(BytePairScanner, FindsTheFirstAllowedPositionLikeAPlainLoop) {
  // The scanner's own answer for a position is not used: the pairs and third bytes are kept here too.
  std::mt19937_64 rng(932);
  for (int round = 0; round < 400; ++round) {
    BytePairScanner scanner;
    std::vector<std::uint8_t> allowed(65536, 0);
    std::map<std::size_t, std::string> thirds;  // the third bytes a pair allows; none: any
    const auto pick = [&] { return static_cast<std::uint8_t>(kAlphabet[rng() % kAlphabet.size()]); };
    const int kind = round % 4;
    // One first byte with any second byte; a few exact pairs; many first bytes (more kinds than
    // the vector test has buckets); a few pairs with limited third bytes.
    const int pairs = kind == 0 ? 0 : kind == 2 ? 40 : 1 + static_cast<int>(rng() % 4);
    if (kind == 0) {
      const std::uint8_t first = pick();
      for (int second = 0; second < 256; ++second) {
        scanner.Allow(first, static_cast<std::uint8_t>(second));
        allowed[static_cast<std::size_t>(first) << 8 | static_cast<std::size_t>(second)] = 1;
      }
    }
    for (int i = 0; i < pairs; ++i) {
      const std::uint8_t first = pick();
      const std::uint8_t second = pick();
      const std::size_t pair = static_cast<std::size_t>(first) << 8 | second;
      scanner.Allow(first, second);
      allowed[pair] = 1;
      if (kind == 3 && rng() % 2 == 0) {
        std::array<std::uint8_t, 256> set{};
        std::string bytes;
        for (int j = 0; j < 2; ++j) bytes += static_cast<char>(pick());
        for (const char c : bytes) set[static_cast<std::uint8_t>(c)] = 1;
        ASSERT_TRUE(scanner.LimitThird(first, second, set));
        thirds[pair] = bytes;
      }
    }
    scanner.Finish();
    const std::string text = RandomBytes(rng, kAlphabet, 1 + rng() % 200);
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t limit = text.size() - 1;
    const auto passes = [&](std::size_t r) {
      const std::size_t pair = static_cast<std::size_t>(t[r]) << 8 | t[r + 1];
      if (allowed[pair] == 0) return false;
      const auto third = thirds.find(pair);
      return third == thirds.end() || r + 2 > limit ||
             third->second.find(static_cast<char>(t[r + 2])) != std::string::npos;
    };
    for (std::size_t from = 0; from <= limit; ++from) {
      std::size_t expected = from;
      while (expected < limit && !passes(expected)) ++expected;
      ASSERT_EQ(scanner.Find(t, from, limit), expected)
          << "round " << round << " from " << from << " in " << testing::PrintToString(text);
    }
  }
}

TEST(BytePairScanner, FindsOnePairOnBothSidesOfEveryVectorStep) {
  // One pair alone is compared byte for byte; its third byte is still checked, and near misses (the
  // first byte alone, the pair with a wrong third byte) stand just before the pair.
  BytePairScanner scanner;
  scanner.Allow('C', ':');
  std::array<std::uint8_t, 256> thirds{};
  thirds['x'] = 1;
  ASSERT_TRUE(scanner.LimitThird('C', ':', thirds));
  scanner.Finish();
  for (std::size_t at = 4; at < 100; ++at) {
    std::string text(110, 'a');
    text.replace(at - 4, 4, "C:yC");
    text.replace(at, 3, "C:x");
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(scanner.Find(t, 0, text.size() - 1), at) << "at " << at;
    EXPECT_EQ(scanner.Find(t, at + 1, text.size() - 1), text.size() - 1) << "after " << at;
  }
}

TEST(BytePairScanner, FindsNothingWithNoPairAllowed) {
  BytePairScanner scanner;
  scanner.Finish();
  const std::string text(100, 'a');
  EXPECT_EQ(scanner.Find(reinterpret_cast<const std::uint8_t*>(text.data()), 0, 99), 99u);
}

TEST(LiteralScanner, FindsTheFirstOccurrenceLikeAPlainSearch) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 300; ++round) {
    const std::string needle = RandomBytes(rng, "ab\x82\xA0\x5C", 1 + rng() % 6);
    const LiteralScanner scanner(needle);
    const std::string text = RandomBytes(rng, "ab\x82\xA0\x5C", rng() % 300);
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      const std::size_t found = from > text.size() ? std::string::npos : text.find(needle, from);
      const std::size_t expected = found == std::string::npos ? text.size() : found;
      ASSERT_EQ(scanner.Find(t, text.size(), from), expected)
          << testing::PrintToString(needle) << " from " << from << " in " << testing::PrintToString(text);
    }
  }
}

// Makes a long Shift-JIS text: Japanese words (some with second byte 0x5C or 0x7C), ASCII words,
// numbers, paths and line ends of both kinds.
std::string LongText(std::uint64_t seed, std::size_t size) {
  static const char* const kPieces[] = {
      "\x92\x75\x8A\xB7",          // a word of two kanji
      "\x83\x5C\x81\x5B\x83\x58",  // katakana, one with second byte 0x5C
      "\x95\x5C\x8E\xA6",          // kanji with second byte 0x5C
      "\x82\xCC", "\x82\xAA", "\x81\x42", "\x81\x7C", "error", "server", "seas", "bad", "date", "system",
      "sys", " ", " ", "12", "2024/07/15", "0", "C:\\tmp\\a.txt", "C:", ".txt", "\r\n", "\r\n", "\n", "\r",
      "\xB1\xB2", "z", "e", "\x82",
      // second bytes equal to "z", "." and "C"; a code above any class
      "\x83z", "\x81.", "\x88\x43", "\xFC\xFD", "aaaaaaaaaaaaaaaaaaaa", "y"};
  std::mt19937_64 rng(seed);
  std::string text;
  while (text.size() < size) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

TEST(TREFastMatcher, ReplacesInLongTextsAsTheStraightforwardSearchDoes) {
  // Patterns whose searches take the shortcuts: plain strings (ASCII and double-byte), alternatives of
  // words, classes, leading loops, anchors; each text is long enough for many vector steps.
  const std::vector<std::string> patterns = {"error",
                                             "\x92\x75\x8A\xB7",
                                             "\\\\",
                                             "[0-9]+",
                                             "error|server|backup|data|system",
                                             "C:.*\\.txt",
                                             "a.*z",
                                             "^.*\x81\x42$",
                                             "s(ys|e)[a-z]*",
                                             "[^ -~]+",
                                             "\x83\x5C|\\\\",
                                             "(a|b)*a(a|b)(a|b)",
                                             "a[^\\n]*z",
                                             ".*z$",
                                             "^[^\\r]*\x81\x42",
                                             "a*.*\\.(txt)?$",
                                             "\x83.*C",
                                             "z(a|\\r|\\n)*$",  // a loop through line ends, to a tail
                                             "(a|\\n)*x|^y",    // a loop through LF, beside a head
                                             "e*",
                                             "$"};
  TAWKStr awk;
  for (const std::string& pattern : patterns) {
    awk.SetRegExp(pattern);
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      ASSERT_NO_FATAL_FAILURE(CompareReplacements(awk, pattern, LongText(seed, 3000)));
    }
  }
}

TEST(TREFastMatcher, JumpsOverLoopsOnlyToBytesThatLeave) {
  // A walk that stays in one state jumps to the next byte that can leave it; each text puts such a
  // byte where a careless jump would miss it: line ends that end a match through "$" or begin a line,
  // second bytes equal to a byte that leaves, and a double-byte code that "." does not hold.
  struct Case {
    std::string pattern;
    std::string text;
  };
  const std::string run(12, 'a');
  const Case cases[] = {
      {"z([^b]|\\r|\\n)*$", "z" + run + "\r\n" + run + "\r\n" + run + "\r" + run + "b"},
      {"(.|\\n)*x|^y", run + run + "\n" + "y" + run + "\ny"},
      {"a.*z", "a" + run + "\x83z\x83z\x83z" + run + "z" + run},
      {"a.*b", run + "\xFC\xFD" + run + "b" + run + "\r\n"},
      {"C:.*\\.txt", "C:" + run + run + "\x81.txt" + run + ".txt" + run + "\r\nC:" + run + ".tx"},
  };
  TAWKStr awk;
  for (const Case& c : cases) {
    awk.SetRegExp(c.pattern);
    for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
      awk.SetLineSeparator(sep);
      std::string fast_text = c.text;
      std::string ref_text = c.text;
      awk.SetMatchMethod(mm_Fast);
      const int fast_count = awk.ReplaceAll("<&>", fast_text);
      awk.SetMatchMethod(mm_Reference);
      const int ref_count = awk.ReplaceAll("<&>", ref_text);
      awk.SetMatchMethod(mm_Fast);
      const std::string where = testing::PrintToString(c.pattern) + (sep == mcls_CRLF ? " CRLF" : " LF");
      EXPECT_EQ(fast_count, ref_count) << where;
      EXPECT_EQ(fast_text, ref_text) << where;
    }
  }
}

}  // namespace
}  // namespace regex
