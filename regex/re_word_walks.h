// WordWalks: the walks of one candidate group over sets of NFA states held in one machine word (bit i:
// the i-th live NFA state), for patterns with at most 64 live states. A move of a set is the union of
// per-byte tables, one lookup per byte of the word that holds states, so the walks touch a few small
// tables instead of a large table of single states that misses the nearer caches on nearly every
// character. They give exactly the results of the walks over SingleStates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "regex/re_code_classes.h"
#include "regex/re_fast_nfa.h"
#include "regex/re_single_states.h"
#include "regex/re_state_cache.h"

namespace regex {

// The tables and walks; the tables are built on first use.
class WordWalks {
 public:
  // Prepares the numbering of the live states of nfa; states gives their single states back.
  WordWalks(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states, StateBudget& budget);

  // Returns true when the live states of nfa fit one word and the tables their budget.
  static bool Fit(const FastNfa& nfa, const CodeClasses& classes);
  // Returns set s as a word.
  std::uint64_t ToBits(const std::uint64_t* s) const;
  // Returns the single state of word s, made if new; may drop every state first.
  std::int32_t FromBits(std::uint64_t s);
  // Returns the set that s moves to on class c.
  std::uint64_t Step(std::uint64_t s, std::uint32_t c) const {
    const std::uint64_t* table =
        moves_.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(chunks_) * 256;
    std::uint64_t to = 0;
    for (; s != 0; s >>= 8, table += 256) to |= table[s & 0xFF];
    return to;
  }
  // Walks from q in set s, and returns last_end moved to the end of the longest match.
  std::size_t WalkLongest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q,
                          std::uint64_t s, std::size_t last_end);
  // SingleStates::WalkCovering over word sets (it never stops with kWords).
  CoverStop WalkCovering(const std::uint8_t* t, std::size_t n, std::uint32_t sep_cls, std::size_t& q,
                         std::uint64_t& s, std::uint32_t& c);

 private:
  // Builds the tables of moves and the words of the exit, tail and initial states.
  void Build();

  // The pattern, its classes, the single states the walks hand back, and the budget.
  const FastNfa& nfa_;
  const CodeClasses& classes_;
  SingleStates& states_;
  StateBudget& budget_;
  // Per NFA state, its bit, or -1 for a state that is not live.
  std::vector<int> bit_of_;
  // The number of bytes of a word that live states use.
  int chunks_ = 0;
  // True once the tables are built.
  bool built_ = false;
  // Per class, per byte of the word, per value of that byte: the set its states move to.
  std::vector<std::uint64_t> moves_;
  // The exit state, the states with a line-tail move, and the initial sets, as words.
  std::uint64_t acc_ = 0;
  std::uint64_t tail_ = 0;
  std::uint64_t init_ = 0;
  std::uint64_t head_ = 0;
  // Scratch for one set of NFA states.
  std::vector<std::uint64_t> scratch_;
};

}  // namespace regex
