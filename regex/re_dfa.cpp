// Subset construction of TRE_DFA from TRE_NFA.

#include "regex/re_dfa.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "regex/messages.h"

namespace regex {

TRE_NFAStateSet::TRE_NFAStateSet(int state_count)
    : bits_(static_cast<std::size_t>(state_count) / 8 + 1, '\0') {}

void TRE_NFAStateSet::IncludeAll(const TRE_NFAStateSet& other) {
  for (std::size_t i = 0; i < bits_.size(); ++i) bits_[i] |= other.bits_[i];
}

std::vector<int> TRE_NFAStateSet::Members() const {
  std::vector<int> members;
  for (std::size_t byte = 0; byte < bits_.size(); ++byte) {
    const auto value = static_cast<unsigned char>(bits_[byte]);
    if (value == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((value >> bit & 1) != 0) members.push_back(static_cast<int>(byte * 8) + bit);
    }
  }
  return members;
}

TRE_DFA::TRE_DFA(const TRE_NFA& nfa) : nfa_(&nfa) {}

void TRE_DFA::Build() {
  line_head_used_ = nfa_->LineHeadUsed();
  line_tail_used_ = nfa_->LineTailUsed();

  TRE_NFAStateSet start(nfa_->StateCount());
  start.Include(nfa_->EntryState());
  Closure(start);
  initial_state_ = FindOrAddState(std::move(start));

  // States are only ever appended and are visited in list order, so the first unvisited state is
  // always the next one in the list.
  for (std::size_t next = 0; next < states_.size(); ++next) {
    TRE_DFAState& state = *states_[next];
    state.Visited = true;
    std::vector<Group> groups = GroupMoves(state);
    for (Group& group : groups) {
      Closure(group.targets);
      const TRE_DFAState* target = FindOrAddState(std::move(group.targets));
      state.Transitions.push_back({group.start_code, group.end_code, target});
    }
    // Each new transition goes to the front of the list.
    std::reverse(state.Transitions.begin(), state.Transitions.end());
  }
  SortTransitions();
  index_.clear();
  nfa_ = nullptr;
}

void TRE_DFA::Closure(TRE_NFAStateSet& set) const {
  std::vector<int> pending = set.Members();
  while (!pending.empty()) {
    const int state = pending.back();
    pending.pop_back();
    for (int t = nfa_->FirstTransition(state); t >= 0; t = nfa_->Transition(t).Next) {
      const TRE_NFATransition& move = nfa_->Transition(t);
      if (move.StartCode == kEmptyLabel && !set.Has(move.Target)) {
        set.Include(move.Target);
        pending.push_back(move.Target);
      }
    }
  }
}

std::vector<TRE_DFA::Group> TRE_DFA::GroupMoves(const TRE_DFAState& state) const {
  std::vector<Group> groups;
  std::unordered_map<std::uint32_t, std::size_t> by_label;
  for (const int member : state.NFAStates.Members()) {
    for (int t = nfa_->FirstTransition(member); t >= 0; t = nfa_->Transition(t).Next) {
      const TRE_NFATransition& move = nfa_->Transition(t);
      if (move.StartCode == kEmptyLabel) continue;
      const std::uint32_t label = std::uint32_t{move.StartCode} | std::uint32_t{move.EndCode} << 16;
      const auto [it, added] = by_label.try_emplace(label, groups.size());
      if (added) groups.push_back({move.StartCode, move.EndCode, TRE_NFAStateSet(nfa_->StateCount())});
      groups[it->second].targets.Include(move.Target);
    }
  }
  // A new group goes to the front of the list.
  std::reverse(groups.begin(), groups.end());

  // The parse tree makes its ranges disjoint, but a "^" or "$" compiled as a character is outside
  // that, and may overlap a range leaving the same state ("a$b|a.c"); such labels are cut up so that
  // every code leads to every state it can reach.
  std::vector<std::pair<TREChar, TREChar>> ranges;
  for (const Group& g : groups) {
    if (!IsAnchorLabel(g.start_code, g.end_code)) ranges.emplace_back(g.start_code, g.end_code);
  }
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[i - 1].second) return SplitOverlaps(std::move(groups));
  }
  return groups;
}

std::vector<TRE_DFA::Group> TRE_DFA::SplitOverlaps(std::vector<Group> groups) const {
  std::vector<Group> anchors;
  std::vector<Group> ranges;
  for (Group& g : groups) {
    (IsAnchorLabel(g.start_code, g.end_code) ? anchors : ranges).push_back(std::move(g));
  }
  // The elementary intervals between consecutive boundaries; no label starts or ends inside one.
  std::vector<std::uint32_t> bounds;
  for (const Group& g : ranges) {
    bounds.push_back(g.start_code);
    bounds.push_back(std::uint32_t{g.end_code} + 1);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  std::vector<Group> split;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::uint32_t low = bounds[i];
    const std::uint32_t high = bounds[i + 1] - 1;
    TRE_NFAStateSet targets(nfa_->StateCount());
    bool covered = false;
    for (const Group& g : ranges) {
      if (g.start_code <= low && high <= g.end_code) {
        targets.IncludeAll(g.targets);
        covered = true;
      }
    }
    if (!covered) continue;
    if (!split.empty() && std::uint32_t{split.back().end_code} + 1 == low &&
        split.back().targets.Equals(targets)) {
      split.back().end_code = static_cast<TREChar>(high);
    } else {
      split.push_back({static_cast<TREChar>(low), static_cast<TREChar>(high), std::move(targets)});
    }
  }
  for (Group& g : anchors) split.push_back(std::move(g));
  return split;
}

TRE_DFAState* TRE_DFA::FindOrAddState(TRE_NFAStateSet set) {
  // The hash index finds the same state the linear scan of the list would find, as no two states
  // have equal sets.
  if (const auto it = index_.find(set.Bytes()); it != index_.end()) return it->second;
  const auto bytes = static_cast<std::size_t>(set.ByteCount());
  if (states_.size() >= kMaxDfaStates || set_bytes_ + bytes > kMaxDfaSetBytes) {
    throw ERegExpParser(kPatternTooComplex, 0);
  }
  auto state = std::make_unique<TRE_DFAState>(std::move(set));
  state->Accepting = state->NFAStates.Has(nfa_->ExitState());
  TRE_DFAState* added = state.get();
  states_.push_back(std::move(state));
  set_bytes_ += bytes;
  index_.emplace(added->NFAStates.Bytes(), added);
  return added;
}

void TRE_DFA::SortTransitions() {
  for (const auto& state : states_) {
    std::stable_sort(
        state->Transitions.begin(), state->Transitions.end(),
        [](const TRE_DFATransition& a, const TRE_DFATransition& b) { return a.StartCode < b.StartCode; });
  }
}

bool TRE_DFA::IsAnchorLabel(TREChar start_code, TREChar end_code) const {
  return start_code == end_code && (start_code == nfa_->LineHeadCode() || start_code == nfa_->LineTailCode());
}

}  // namespace regex
