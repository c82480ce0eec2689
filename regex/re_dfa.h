// TRE_DFA: the deterministic automaton of one pattern, built from its TRE_NFA by the subset
// construction, eagerly and completely; TRE_NFAStateSet, the set of NFA states behind each DFA state.
//
// States are created in the order in which the construction first meets their sets, the initial state
// first; no two states have the same set. After Build every state's transitions are sorted by
// ascending StartCode and pairwise disjoint, so that at most one transition accepts a code; the
// line-head and line-tail labels are transitions of their own, above every character range. The
// construction is bounded: beyond kMaxDfaStates states or kMaxDfaSetBytes bytes of state sets it fails
// with ERegExpParser(kPatternTooComplex) instead of exhausting time or memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "regex/re_char.h"
#include "regex/re_nfa.h"

namespace regex {

// Building more deterministic states than this fails as a too complex pattern.
inline constexpr std::size_t kMaxDfaStates = 100'000;
// Building state sets with more bytes in all than this fails as a too complex pattern.
inline constexpr std::size_t kMaxDfaSetBytes = std::size_t{256} << 20;

// A set of the state numbers 0..N-1 of one NFA, as a bit set: state i is bit i % 8 (from the least
// significant) of byte i / 8. Every set of one NFA has the same ByteCount, N / 8 + 1.
class TRE_NFAStateSet {
 public:
  // An empty set over state_count states.
  explicit TRE_NFAStateSet(int state_count);

  // Returns true when the set holds state.
  bool Has(int state) const {
    return (static_cast<unsigned char>(bits_[static_cast<std::size_t>(state) / 8]) >> (state % 8) & 1) != 0;
  }
  // Adds state to the set.
  void Include(int state) {
    bits_[static_cast<std::size_t>(state) / 8] |= static_cast<char>(1 << (state % 8));
  }
  // Adds every state of other (a set over the same NFA).
  void IncludeAll(const TRE_NFAStateSet& other);
  // Returns true when both sets hold the same states (byte-wise comparison).
  bool Equals(const TRE_NFAStateSet& other) const { return bits_ == other.bits_; }
  // The number of bytes of the bit set.
  int ByteCount() const { return static_cast<int>(bits_.size()); }
  // The bytes of the bit set, as a key for hashing.
  std::string_view Bytes() const { return bits_; }
  // Returns the state numbers of the set in ascending order.
  std::vector<int> Members() const;

 private:
  // The bit set.
  std::string bits_;
};

struct TRE_DFAState;

// One transition of a DFA state.
struct TRE_DFATransition {
  // First code of the label (a character, or the line-head or line-tail code).
  TREChar StartCode = 0;
  // Last code (inclusive) of the label.
  TREChar EndCode = 0;
  // The state reached; owned by the automaton.
  const TRE_DFAState* Target = nullptr;
};

// One deterministic state.
struct TRE_DFAState {
  // Creates an unvisited state for the set.
  explicit TRE_DFAState(TRE_NFAStateSet nfa_states) : NFAStates(std::move(nfa_states)) {}

  // The NFA states that the state stands for.
  TRE_NFAStateSet NFAStates;
  // True once the state's transitions have been built.
  bool Visited = false;
  // True when NFAStates holds the NFA's exit state.
  bool Accepting = false;
  // Outgoing transitions; after Build sorted by ascending StartCode and disjoint.
  std::vector<TRE_DFATransition> Transitions;
};

// The automaton; Build is called once, after which it is only read (and the NFA may go).
class TRE_DFA {
 public:
  // Prepares an empty automaton for nfa, which must stay alive until Build returns.
  explicit TRE_DFA(const TRE_NFA& nfa);
  TRE_DFA(const TRE_DFA&) = delete;
  TRE_DFA& operator=(const TRE_DFA&) = delete;

  // Runs the subset construction and sorts the transitions; throws
  // ERegExpParser(kPatternTooComplex) beyond kMaxDfaStates states or kMaxDfaSetBytes set bytes.
  void Build();

  // The start state; null before Build.
  const TRE_DFAState* InitialState() const { return initial_state_; }
  // Every state in creation order; the first one is the initial state.
  const std::vector<std::unique_ptr<TRE_DFAState>>& States() const { return states_; }
  // True when the pattern has a line-head anchor.
  bool LineHeadUsed() const { return line_head_used_; }
  // True when the pattern has a line-tail anchor.
  bool LineTailUsed() const { return line_tail_used_; }

 private:
  // The states reached from one state by one label, before closure.
  struct Group {
    // First code of the label.
    TREChar start_code;
    // Last code of the label.
    TREChar end_code;
    // The NFA states reached.
    TRE_NFAStateSet targets;
  };

  // Adds every state reachable from the set by empty transitions.
  void Closure(TRE_NFAStateSet& set) const;
  // Returns, per label leaving the state, the NFA states reached by it, labels split into disjoint
  // character ranges where they overlap.
  std::vector<Group> GroupMoves(const TRE_DFAState& state) const;
  // Returns groups with overlapping character ranges cut into disjoint ranges, each leading to every
  // state that one of its codes can reach, in ascending order, followed by the anchor labels.
  std::vector<Group> SplitOverlaps(std::vector<Group> groups) const;
  // Returns the state of the set, creating it when there is none; throws when over the budget.
  TRE_DFAState* FindOrAddState(TRE_NFAStateSet set);
  // Sorts every state's transitions by ascending StartCode, stably.
  void SortTransitions();
  // True when the label is one of the anchor labels.
  bool IsAnchorLabel(TREChar start_code, TREChar end_code) const;

  // Every state, in creation order.
  std::vector<std::unique_ptr<TRE_DFAState>> states_;
  // States by the bytes of their set (views into the states' own sets).
  std::unordered_map<std::string_view, TRE_DFAState*> index_;
  // Bytes of all state sets so far.
  std::size_t set_bytes_ = 0;
  // The start state.
  const TRE_DFAState* initial_state_ = nullptr;
  // The NFA; only used during Build.
  const TRE_NFA* nfa_;
  // Copied from the NFA.
  bool line_head_used_ = false;
  // Copied from the NFA.
  bool line_tail_used_ = false;
};

}  // namespace regex
