// The searches of patterns that need no automaton: one plain string (LiteralFinder), a few plain
// strings (StringSet), and runs of one set of one-byte codes (ByteRun, as "[0-9]+"). Each is
// recognised from the NFA, and gives exactly the matches of the automaton it stands in for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "regex/re_code_classes.h"
#include "regex/re_fast_match.h"
#include "regex/re_fast_nfa.h"
#include "regex/re_literal.h"
#include "regex/re_prefilter.h"
#include "regex/re_single_states.h"

namespace regex {

// A pattern that spells a few plain strings and nothing else.
struct StringSet {
  // Returns the leftmost-longest match at or after pos (a character boundary) in t[0, n).
  std::optional<MatchSpan> Search(const std::uint8_t* t, std::size_t n, std::size_t pos) const;

  // The strings, those with the same first byte together and the longest of them first.
  std::vector<std::string> words;
  // Per string, its first eight bytes (fewer for a shorter string) as a little-endian word, and the
  // mask of the bytes it has.
  std::vector<std::uint64_t> heads;
  std::vector<std::uint64_t> head_masks;
  // Per first byte, where its strings begin in words (the next byte's entry is where they end).
  std::array<std::uint16_t, 257> begin_of{};
  // The first bytes of the strings, and their second and third bytes where they tell.
  BytePairScanner starts;
};

// A pattern whose matches are exactly the runs of one set of one-byte codes, none a lead byte.
struct ByteRun {
  // Returns the first run at or after pos (a character boundary) in t[0, n).
  std::optional<MatchSpan> Search(const std::uint8_t* t, std::size_t n, std::size_t pos) const;
  // Writes the runs that Search finds one after another from pos on into spans, at most capacity of
  // them; returns how many (fewer than capacity only when no more follow). The text ends at its first
  // zero byte, if it holds one.
  std::size_t SearchMany(const std::uint8_t* t, std::size_t n, std::size_t pos, MatchSpan* spans,
                         std::size_t capacity) const;
  // Returns how many runs SearchMany would write from pos on with room for all; the text ends at its
  // first zero byte, if it holds one.
  std::size_t CountMany(const std::uint8_t* t, std::size_t n, std::size_t pos) const;

  // 1 for a byte of the set.
  std::vector<std::uint8_t> bytes;
  // The bytes of the set, as a scanner.
  std::unique_ptr<ByteSetScanner> scanner;
};

// Returns the finder of the one plain string that nfa spells, or null.
std::unique_ptr<LiteralFinder> LiteralOf(const TRE_NFA& nfa);
// Returns the strings that nfa spells when they are few and short and it spells nothing else, or null.
std::unique_ptr<StringSet> StringSetOf(const TRE_NFA& nfa);
// Returns the run search when the automaton of states is one, or null; builds some of its states.
std::unique_ptr<ByteRun> ByteRunOf(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states);

}  // namespace regex
