// WordWalks: the tables of word-set moves and the walks over them.
#include "regex/re_word_walks.h"

#include <algorithm>

namespace regex {
namespace {

// The largest tables for stepping sets held in one word, in bytes.
constexpr std::size_t kBitTableBytes = std::size_t{4} << 20;

}  // namespace

// The count covers only live states, the ones the constructor numbers, so an automaton with more
// than 64 states in all can still fit.
bool WordWalks::Fit(const FastNfa& nfa, const CodeClasses& classes) {
  int live = 0;
  for (const std::uint64_t w : nfa.live_mask) live += __builtin_popcountll(w);
  // Each class has one table of 256 words per byte of the set. With 20 live states that is 3
  // bytes, so 3 * 256 * 8 = 6144 bytes a class; with 64 it is 16384, so 256 classes just fill the
  // 4 MiB.
  const std::size_t table_bytes = static_cast<std::size_t>(classes.count) *
                                  static_cast<std::size_t>((live + 7) / 8) * 256 * sizeof(std::uint64_t);
  return live <= 64 && table_bytes <= kBitTableBytes;
}

WordWalks::WordWalks(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states,
                     StateBudget& budget)
    : nfa_(nfa), classes_(classes), states_(states), budget_(budget) {
  bit_of_.assign(static_cast<std::size_t>(nfa.states), -1);
  int live = 0;
  // Bits follow the order of the states: live states 2, 5 and 9 get bits 0, 1 and 2. Fit must
  // hold, as a bit above 63 has no place in the word.
  for (int i = 0; i < nfa.states; ++i) {
    if (FastNfa::Has(nfa.live_mask.data(), i)) bit_of_[static_cast<std::size_t>(i)] = live++;
  }
  chunks_ = (live + 7) / 8;
}

// Both walks call this when built_ is false. Step reads moves_ without checking, so it must not
// run earlier; ToBits and FromBits need only bit_of_.
void WordWalks::Build() {
  // The move of a byte's value is the union of the moves of its bits, each built from the one with
  // its lowest bit cleared.
  built_ = true;
  // Class 0 and byte value 0 are not filled below, so they keep these zeros and lead to the empty
  // set.
  moves_.assign(static_cast<std::size_t>(classes_.count) * static_cast<std::size_t>(chunks_) * 256, 0);
  // All 64 entries exist even with fewer live states, since the last byte's table covers all 256
  // values: with 10 live states it still reads entries 10 to 15, which stay 0.
  std::vector<std::uint64_t> single(64);
  std::vector<std::uint64_t> set(nfa_.words);
  for (std::uint32_t c = 1; c < static_cast<std::uint32_t>(classes_.count); ++c) {
    std::fill(single.begin(), single.end(), 0);
    for (int i = 0; i < nfa_.states; ++i) {
      const int bit = bit_of_[static_cast<std::size_t>(i)];
      if (bit < 0) continue;
      std::fill(set.begin(), set.end(), 0);
      nfa_.AddMovesOf(i, classes_.rep[c], set.data());
      single[static_cast<std::size_t>(bit)] = ToBits(set.data());
    }
    std::uint64_t* table =
        moves_.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(chunks_) * 256;
    for (int k = 0; k < chunks_; ++k, table += 256) {
      for (int v = 1; v < 256; ++v) {
        // Values rise, so the smaller entry is ready. For v = 6 this joins table[4] with the move
        // of bit 1 of byte k.
        table[v] = table[v & (v - 1)] |
                   single[static_cast<std::size_t>(k * 8 + __builtin_ctz(static_cast<unsigned>(v)))];
      }
    }
  }
  std::vector<std::uint64_t> exit_set(nfa_.words, 0);
  FastNfa::Put(exit_set.data(), nfa_.exit_state);
  acc_ = ToBits(exit_set.data());
  tail_ = ToBits(nfa_.tail_mask.data());
  init_ = ToBits(states_.InitSet().data());
  head_ = ToBits(states_.HeadSet().data());
}

std::uint64_t WordWalks::ToBits(const std::uint64_t* s) const {
  // States that are not live have no bit; a set made by the closures may hold them.
  std::uint64_t to = 0;
  for (std::size_t w = 0; w < nfa_.words; ++w) {
    // The mask also keeps the -1 entries of bit_of_ out of the shift.
    for (std::uint64_t b = s[w] & nfa_.live_mask[w]; b != 0; b &= b - 1) {
      to |= std::uint64_t{1} << bit_of_[w * 64 + static_cast<std::size_t>(__builtin_ctzll(b))];
    }
  }
  return to;
}

std::int32_t WordWalks::FromBits(std::uint64_t s) {
  // The caller holds no single state, so the budget may drop them all here.
  if (s == 0) return kDead;
  // Flushing has to come before Intern, or the state just returned would be dropped with the rest.
  if (budget_.Over(static_cast<std::size_t>(classes_.count))) budget_.Flush();
  scratch_.assign(nfa_.words, 0);
  for (int i = 0; i < nfa_.states; ++i) {
    const int bit = bit_of_[static_cast<std::size_t>(i)];
    if (bit >= 0 && (s >> bit & 1) != 0) FastNfa::Put(scratch_.data(), i);
  }
  return states_.Intern(scratch_.data(), true);
}

// Acceptance is tested before each character is read, so the start and the end of the text count
// as possible ends. Later ends replace earlier ones; with none, last_end comes back as given.
std::size_t WordWalks::WalkLongest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q,
                                   std::uint64_t s, std::size_t last_end) {
  if (!built_) Build();
  while (s != 0) {
    if ((s & acc_) != 0 || ((s & tail_) != 0 && (q >= n || t[q] == sep))) last_end = q;
    if (q >= n) break;
    std::size_t len;
    s = Step(s, classes_.Read(t, q, n, len));
    q += len;
  }
  return last_end;
}

// On kAccepts and kUncovered, q still stands at the character of class c and s is the set before
// it. On kDied, q is past that character, but s is still the set before it.
CoverStop WordWalks::WalkCovering(const std::uint8_t* t, std::size_t n, std::uint32_t sep_cls, std::size_t& q,
                                  std::uint64_t& s, std::uint32_t& c) {
  if (!built_) Build();
  // All ones equals no class, so without head_used the test below compares with init_ every time.
  const std::uint32_t head_lf = nfa_.head_used ? classes_.lf : ~std::uint32_t{0};
  for (;;) {
    if (q >= n) return (s & (acc_ | tail_)) != 0 ? CoverStop::kEndMatch : CoverStop::kEndNoMatch;
    std::size_t len;
    c = classes_.Read(t, q, n, len);
    if ((s & acc_) != 0 || ((s & tail_) != 0 && c == sep_cls)) return CoverStop::kAccepts;
    const std::uint64_t to = Step(s, c);
    if (to == 0) {
      q += len;
      return CoverStop::kDied;
    }
    // Every initial state must be in the new set. With init_ = 0011 and to = 0110, bit 0 is left
    // over and the walk stops; with to = 0111 nothing is left and it goes on.
    if (((c == head_lf ? head_ : init_) & ~to) != 0) return CoverStop::kUncovered;
    s = to;
    q += len;
  }
}

}  // namespace regex
