// TRE_NFA: the nondeterministic automaton of one pattern, built from its parse tree by the Thompson
// construction.
//
// States are numbered densely in order of creation; the entry state is 0 and the single accepting
// (exit) state is 1. Every transition carries a label of two codes (start, end): a character range, or
// one of the reserved labels - the empty label (start 0xFFFF, taken without reading a character), the
// line-head label and the line-tail label (start = end = the codes given at construction). Each
// state's transitions form a singly linked list with the newest transition first, so state numbers
// and list orders are fixed for a given tree. The exit state has no outgoing transitions and the entry
// state no incoming ones. A character range never reaches above kHighestTextCode, the largest code a
// text can hold, so a reserved label can never be mistaken for a character.
#pragma once

#include <cstddef>
#include <vector>

#include "regex/re_char.h"
#include "regex/re_parse_tree.h"
#include "regex/re_parser.h"

namespace regex {

// The start code of an empty transition; any label starting with it is taken without reading.
inline constexpr TREChar kEmptyLabel = 0xFFFF;
// The largest code that reading a text can produce (lead byte 0xFC with trail byte 0xFF).
inline constexpr TREChar kHighestTextCode = 0xFCFF;
// Building an automaton with more states than this fails as a too complex pattern.
inline constexpr int kMaxNfaStates = 500'000;
// Building an automaton with more transitions than this fails as a too complex pattern.
inline constexpr int kMaxNfaTransitions = 2'000'000;

// One outgoing transition of an NFA state.
struct TRE_NFATransition {
  // First code of the label.
  TREChar StartCode = 0;
  // Last code (inclusive) of the label.
  TREChar EndCode = 0;
  // Number of the state reached.
  int Target = 0;
  // Index of the following transition of the same state, or -1 at the end of the list.
  int Next = -1;
};

// The automaton; Build is called once, after which it is only read.
class TRE_NFA {
 public:
  // Prepares an empty automaton for the tree of parser, with the two reserved anchor codes.
  TRE_NFA(const TREParser& parser, TREChar line_head_code, TREChar line_tail_code);
  TRE_NFA(const TRE_NFA&) = delete;
  TRE_NFA& operator=(const TRE_NFA&) = delete;

  // The two reserved anchor codes, and whether Build compiled a "^" or a "$" as a line anchor.
  TREChar LineHeadCode() const { return line_head_code_; }
  TREChar LineTailCode() const { return line_tail_code_; }
  bool LineHeadUsed() const { return line_head_used_; }
  bool LineTailUsed() const { return line_tail_used_; }

  // Creates the entry and exit states and generates the whole tree between them; throws
  // ERegExpParser(kPatternTooComplex) when the automaton would exceed kMaxNfaStates or
  // kMaxNfaTransitions.
  void Build();
  // Adds states and transitions so that every path from `from` to `to` spells a string of node;
  // a null node adds nothing (it matches no string). Throws std::runtime_error(kNfaCannotHappen) on a
  // node of an unknown kind.
  void GenerateStateList(const TRENode* node, int from, int to);
  // Appends a state without transitions and returns its number.
  int NewState();
  // Puts a transition from -> to with the label (start_code, end_code) at the front of from's list.
  void AddTransition(int from, int to, TREChar start_code, TREChar end_code);

  // The number of states.
  int StateCount() const { return static_cast<int>(states_.size()); }
  // Index of the first transition of state's list, or -1 when it has none.
  int FirstTransition(int state) const { return states_[static_cast<std::size_t>(state)]; }
  // The transition at index (as given by FirstTransition and Next).
  const TRE_NFATransition& Transition(int index) const {
    return transitions_[static_cast<std::size_t>(index)];
  }
  // The number of transitions of all states.
  int TransitionCount() const { return static_cast<int>(transitions_.size()); }
  // The start state (0 after Build).
  int EntryState() const { return entry_state_; }
  // The accepting state (1 after Build).
  int ExitState() const { return exit_state_; }

 private:
  // Head of each state's transition list (an index into transitions_, or -1), by state number.
  std::vector<int> states_;
  // Every transition of every state; lists are linked through Next.
  std::vector<TRE_NFATransition> transitions_;
  // The start state.
  int entry_state_ = -1;
  // The accepting state.
  int exit_state_ = -1;
  // The parser whose tree is compiled; not owned.
  const TREParser& parser_;
  // Set when "^" is compiled as an anchor.
  bool line_head_used_ = false;
  // Set when "$" is compiled as an anchor.
  bool line_tail_used_ = false;
  // The code of the line-head label.
  TREChar line_head_code_;
  // The code of the line-tail label.
  TREChar line_tail_code_;
};

}  // namespace regex
