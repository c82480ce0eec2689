// FastNfa: copying the moves, the live states and the table of closures.
#include "regex/re_fast_nfa.h"

#include <algorithm>

namespace regex {
namespace {

// The largest table of closures kept for the NFA's states, in bytes.
constexpr std::size_t kClosureTableBytes = std::size_t{8} << 20;

}  // namespace

FastNfa::FastNfa(const TRE_NFA& nfa)
    : states(nfa.StateCount()),
      words(static_cast<std::size_t>(nfa.StateCount()) / 64 + 1),
      entry_state(nfa.EntryState()),
      exit_state(nfa.ExitState()),
      head_used(nfa.LineHeadUsed()),
      tail_used(nfa.LineTailUsed()) {
  CopyMoves(nfa);
  BuildMasks();
}

void FastNfa::CopyMoves(const TRE_NFA& nfa) {
  tail_state.assign(static_cast<std::size_t>(states), 0);
  range_begin.assign(static_cast<std::size_t>(states) + 1, 0);
  eps_begin.assign(static_cast<std::size_t>(states) + 1, 0);
  for (int s = 0; s < states; ++s) {
    range_begin[static_cast<std::size_t>(s)] = static_cast<std::uint32_t>(ranges.size());
    eps_begin[static_cast<std::size_t>(s)] = static_cast<std::uint32_t>(eps.size());
    // Empty moves first, so that a second pass over the same list can add the ranges.
    for (int t = nfa.FirstTransition(s); t >= 0; t = nfa.Transition(t).Next) {
      const TRE_NFATransition& move = nfa.Transition(t);
      if (move.StartCode == kEmptyLabel) eps.push_back(move.Target);
    }
    for (int t = nfa.FirstTransition(s); t >= 0; t = nfa.Transition(t).Next) {
      const TRE_NFATransition& move = nfa.Transition(t);
      if (move.StartCode == kEmptyLabel) continue;
      if (move.StartCode == move.EndCode && move.StartCode == nfa.LineHeadCode()) {
        head_moves.emplace_back(s, move.Target);
      } else if (move.StartCode == move.EndCode && move.StartCode == nfa.LineTailCode()) {
        tail_state[static_cast<std::size_t>(s)] = 1;
      } else {
        // Code 0 is the end of the text and never read; no code above kHighestTextCode is ever read.
        const TREChar lo = std::max<TREChar>(move.StartCode, 1);
        const TREChar hi = std::min(move.EndCode, kHighestTextCode);
        if (lo <= hi) ranges.push_back({lo, hi, move.Target});
      }
    }
  }
  range_begin.back() = static_cast<std::uint32_t>(ranges.size());
  eps_begin.back() = static_cast<std::uint32_t>(eps.size());
}

void FastNfa::BuildMasks() {
  // A state that only has empty moves (or line-head moves, which count at a search's start only) adds
  // nothing once its closure is in the set.
  live_mask.assign(words, 0);
  tail_mask.assign(words, 0);
  for (int s = 0; s < states; ++s) {
    const bool reads =
        range_begin[static_cast<std::size_t>(s)] < range_begin[static_cast<std::size_t>(s) + 1];
    const bool tail = tail_state[static_cast<std::size_t>(s)] != 0;
    if (reads || tail || s == exit_state) Put(live_mask.data(), s);
    if (tail) Put(tail_mask.data(), s);
  }
  if (static_cast<std::size_t>(states) * words * sizeof(std::uint64_t) > kClosureTableBytes) return;
  std::vector<std::uint64_t> table(static_cast<std::size_t>(states) * words, 0);
  std::vector<std::uint64_t> one(words);
  for (int s = 0; s < states; ++s) {
    std::fill(one.begin(), one.end(), 0);
    AddClosure(one.data(), s);
    std::uint64_t* out = table.data() + static_cast<std::size_t>(s) * words;
    for (std::size_t w = 0; w < words; ++w) out[w] = one[w] & live_mask[w];
  }
  closure_of = std::move(table);
}

void FastNfa::AddClosure(std::uint64_t* s, int state) const {
  if (Has(s, state)) return;
  Put(s, state);
  stack_.push_back(state);
  while (!stack_.empty()) {
    const int x = stack_.back();
    stack_.pop_back();
    for (std::uint32_t i = eps_begin[static_cast<std::size_t>(x)];
         i < eps_begin[static_cast<std::size_t>(x) + 1]; ++i) {
      const int y = eps[i];
      if (!Has(s, y)) {
        Put(s, y);
        stack_.push_back(y);
      }
    }
  }
}

void FastNfa::AddMove(std::uint64_t* s, int target) const {
  if (!closure_of.empty()) {
    const std::uint64_t* c = closure_of.data() + static_cast<std::size_t>(target) * words;
    for (std::size_t w = 0; w < words; ++w) s[w] |= c[w];
    return;
  }
  // Without the table the closure is gathered whole and cut to the live states by the caller.
  AddClosure(s, target);
}

void FastNfa::AddMovesOf(int i, TREChar code, std::uint64_t* out) const {
  for (std::uint32_t r = range_begin[static_cast<std::size_t>(i)];
       r < range_begin[static_cast<std::size_t>(i) + 1]; ++r) {
    if (ranges[r].lo <= code && code <= ranges[r].hi) AddMove(out, ranges[r].target);
  }
}

void FastNfa::InitialSets(std::vector<std::uint64_t>& init, std::vector<std::uint64_t>& head) const {
  // At a line head the walks with and without the line-head transition run as one.
  std::vector<std::uint64_t> plain(words, 0);
  AddClosure(plain.data(), entry_state);
  std::vector<std::uint64_t> at_head(plain);
  for (const auto& [from, to] : head_moves) {
    if (Has(plain.data(), from)) AddClosure(at_head.data(), to);
  }
  init.assign(words, 0);
  head.assign(words, 0);
  for (std::size_t w = 0; w < words; ++w) {
    init[w] = plain[w] & live_mask[w];
    head[w] = at_head[w] & live_mask[w];
  }
}

}  // namespace regex
