// Dumps of NFAs and DFAs for tests.
#include "tests/support/automaton_dump.h"

#include <cstddef>
#include <map>

#include "tests/support/re_dump.h"

namespace testsupport {

std::string DumpLabel(regex::TREChar start_code, regex::TREChar end_code) {
  if (start_code == 0xFFFF) return "eps";
  // The anchor codes have to be tested before the plain equal-codes case below, which would write
  // them as 0xFFFD and 0xFFFE.
  if (start_code == end_code && start_code == 0xFFFD) return "head";
  if (start_code == end_code && start_code == 0xFFFE) return "tail";
  if (start_code == end_code) return DumpCode(start_code);
  return DumpCode(start_code) + "-" + DumpCode(end_code);
}

std::string DumpNfa(const regex::TRE_NFA& nfa) {
  std::string result;
  for (int state = 0; state < nfa.StateCount(); ++state) {
    if (state > 0) result += " | ";
    result += std::to_string(state) + ":";
    // Transitions form a linked list by index: Next gives the following one and a negative index
    // ends it. A state without transitions adds only its number and colon.
    for (int t = nfa.FirstTransition(state); t >= 0; t = nfa.Transition(t).Next) {
      const regex::TRE_NFATransition& move = nfa.Transition(t);
      result += " " + DumpLabel(move.StartCode, move.EndCode) + ">" + std::to_string(move.Target);
    }
  }
  return result;
}

std::string DumpDfa(const regex::TRE_DFA& dfa) {
  // A DFA transition points at its target state, so the states are numbered in a pass of their own
  // first; a move may lead to a state further down the list. The at() below throws
  // std::out_of_range for a target that is not in States().
  std::map<const regex::TRE_DFAState*, std::size_t> number;
  for (std::size_t i = 0; i < dfa.States().size(); ++i) number[dfa.States()[i].get()] = i;
  std::string result;
  for (std::size_t i = 0; i < dfa.States().size(); ++i) {
    const regex::TRE_DFAState& state = *dfa.States()[i];
    if (i > 0) result += " | ";
    result += std::to_string(i) + (state.Accepting ? "*:" : ":");
    for (const regex::TRE_DFATransition& move : state.Transitions) {
      result += " " + DumpLabel(move.StartCode, move.EndCode) + ">" + std::to_string(number.at(move.Target));
    }
  }
  return result;
}

}  // namespace testsupport
