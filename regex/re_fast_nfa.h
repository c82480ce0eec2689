// FastNfa: the compact copy of a pattern's NFA that the fast searches read, with the sets of NFA states
// they build as rows of machine words (bit i of word i / 64: state i).
//
// A set keeps only the live states: those that read a character, accept or take a line-tail move.
// The others are implied by their closure under empty moves and would only make equal futures look
// different. Line-head moves count only where a line begins, so they are kept apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "regex/re_nfa.h"

namespace regex {

// One character transition of the NFA, its codes cut to those a text can hold.
struct NfaRange {
  // First code.
  TREChar lo;
  // Last code (inclusive).
  TREChar hi;
  // The state reached.
  int target;
};

// The NFA as the fast searches hold it; only read once made, but for the scratch of its closures.
struct FastNfa {
  // Copies the states and moves of nfa and works out the live states and their closures.
  explicit FastNfa(const TRE_NFA& nfa);

  // Returns true when set s holds state i.
  static bool Has(const std::uint64_t* s, int i) { return (s[i >> 6] >> (i & 63) & 1) != 0; }
  // Adds state i to set s.
  static void Put(std::uint64_t* s, int i) { s[i >> 6] |= std::uint64_t{1} << (i & 63); }
  // Adds state and everything it reaches by empty moves to s.
  void AddClosure(std::uint64_t* s, int state) const;
  // Adds what a move to target brings to s; states that are not live may come along, to be cut by the
  // caller.
  void AddMove(std::uint64_t* s, int target) const;
  // Adds to out what state i brings on reading code.
  void AddMovesOf(int i, TREChar code, std::uint64_t* out) const;
  // Sets init to the live states at a start position, and head to those at a start that is a line head.
  void InitialSets(std::vector<std::uint64_t>& init, std::vector<std::uint64_t>& head) const;

  // The number of states, and of words in a set.
  int states = 0;
  std::size_t words = 1;
  // The start state and the accepting state.
  int entry_state = 0;
  int exit_state = 1;
  // True when the pattern has a line-head anchor, and a line-tail anchor.
  bool head_used = false;
  bool tail_used = false;
  // Per state, where its ranges begin in ranges (the next state's entry is where they end).
  std::vector<std::uint32_t> range_begin;
  std::vector<NfaRange> ranges;
  // Per state, where its empty moves begin in eps.
  std::vector<std::uint32_t> eps_begin;
  std::vector<int> eps;
  // The line-head moves, as (from, to).
  std::vector<std::pair<int, int>> head_moves;
  // Per state, 1 when it has a line-tail move.
  std::vector<std::uint8_t> tail_state;
  // The live states, and the states with a line-tail move, as sets.
  std::vector<std::uint64_t> live_mask;
  std::vector<std::uint64_t> tail_mask;
  // Per state, its closure under empty moves cut to the live states; empty when too large to keep.
  std::vector<std::uint64_t> closure_of;

 private:
  // Copies the states and moves of nfa.
  void CopyMoves(const TRE_NFA& nfa);
  // Marks the live states and the line-tail states, and builds closure_of.
  void BuildMasks();

  // The states still to follow in AddClosure.
  mutable std::vector<int> stack_;
};

}  // namespace regex
