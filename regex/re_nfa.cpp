// Thompson construction of TRE_NFA over a parse tree.

#include "regex/re_nfa.h"

#include <algorithm>
#include <stdexcept>

#include "regex/messages.h"

namespace regex {

TRE_NFA::TRE_NFA(const TREParser& parser, TREChar line_head_code, TREChar line_tail_code)
    : parser_(parser), line_head_code_(line_head_code), line_tail_code_(line_tail_code) {}

void TRE_NFA::Build() {
  entry_state_ = NewState();
  exit_state_ = NewState();
  GenerateStateList(parser_.ParseTree().HeadNode(), entry_state_, exit_state_);
}

int TRE_NFA::NewState() {
  // Shared subtrees are generated once per occurrence, so nested "+" can double the automaton at
  // every level; the budget turns that into an error instead of a hang.
  if (states_.size() >= static_cast<std::size_t>(kMaxNfaStates)) throw ERegExpParser(kPatternTooComplex, 0);
  states_.push_back(-1);
  return static_cast<int>(states_.size()) - 1;
}

void TRE_NFA::AddTransition(int from, int to, TREChar start_code, TREChar end_code) {
  if (transitions_.size() >= static_cast<std::size_t>(kMaxNfaTransitions)) {
    throw ERegExpParser(kPatternTooComplex, 0);
  }
  int& head = states_[static_cast<std::size_t>(from)];
  transitions_.push_back({start_code, end_code, to, head});
  head = static_cast<int>(transitions_.size()) - 1;
}

void TRE_NFA::GenerateStateList(const TRENode* node, int from, int to) {
  // An explicit stack instead of recursion: a long pattern is a deep left-leaning chain of
  // concatenations. Frames are taken last-in first-out and a node's operands are pushed in reverse,
  // so states and transitions are created exactly in the order of the recursive definition; the two
  // empty transitions that close a loop wait in a frame of their own until its operand is done.
  // It stays one function of one switch, a case per node kind, longer than most: the order in which
  // the cases create states is the automaton's numbering, which is easiest to check read whole.
  struct Frame {
    const TRENode* node;  // the node to generate, or null for a closing frame
    int from;             // the state the node starts from (for a closing frame: the loop state C)
    int to;               // the state the node ends in
    int loop_end;         // for a closing frame: the state D that returns to C
  };
  // Adds the anchor's label (and notes that it is used) where it is one, else the node's character.
  const auto add_anchor = [this](const TRENode& n, const Frame& f, bool anchored, TREChar code, bool& used) {
    used = used || anchored;
    if (anchored) {
      AddTransition(f.from, f.to, code, code);
    } else {
      AddTransition(f.from, f.to, n.StartCode, n.EndCode);
    }
  };
  std::vector<Frame> stack{{node, from, to, -1}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    if (f.node == nullptr) {
      if (f.loop_end >= 0) {
        AddTransition(f.loop_end, f.from, kEmptyLabel, kEmptyLabel);
        AddTransition(f.from, f.to, kEmptyLabel, kEmptyLabel);
      }
      // Otherwise an absent operand: it matches nothing and adds nothing.
      continue;
    }
    const TRENode& n = *f.node;
    switch (n.Kind) {
      case nk_Range: {
        // No text character has a code above kHighestTextCode, so the part of a range beyond it can
        // never match; cutting it keeps reserved labels (0xFFFD-0xFFFF) for anchors and empty moves.
        const TREChar end_code = std::min(n.EndCode, kHighestTextCode);
        if (n.StartCode <= end_code) AddTransition(f.from, f.to, n.StartCode, end_code);
        break;
      }
      case nk_LineHead:
        // "^" is an anchor only where it leaves the entry state; elsewhere it is the character "^".
        add_anchor(n, f, f.from == entry_state_, line_head_code_, line_head_used_);
        break;
      case nk_LineTail:
        // "$" is an anchor only where it enters the exit state; elsewhere it is the character "$".
        add_anchor(n, f, f.to == exit_state_, line_tail_code_, line_tail_used_);
        break;
      case nk_Concat: {
        const int middle = NewState();
        stack.push_back({n.Right, middle, f.to, -1});
        stack.push_back({n.Left, f.from, middle, -1});
        break;
      }
      case nk_Union:
        stack.push_back({n.Right, f.from, f.to, -1});
        stack.push_back({n.Left, f.from, f.to, -1});
        break;
      case nk_Closure: {
        const int loop = NewState();
        const int loop_end = NewState();
        AddTransition(f.from, loop, kEmptyLabel, kEmptyLabel);
        stack.push_back({nullptr, loop, f.to, loop_end});
        stack.push_back({n.Left, loop, loop_end, -1});
        break;
      }
      case nk_Empty:
        AddTransition(f.from, f.to, kEmptyLabel, kEmptyLabel);
        break;
      default:
        throw std::runtime_error(kNfaCannotHappen);
    }
  }
}

}  // namespace regex
