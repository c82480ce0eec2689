// GroupLists: interning lists, building their moves, and their escape bytes. The skip scan is in
// re_skip_scan.cpp.
#include "regex/re_group_lists.h"

#include <algorithm>

namespace regex {

// A sep of 10 picks the LF class and any other value the CR class. That choice decides only where
// a line-tail move may match; line heads depend on the LF class whichever separator is set.
GroupLists::GroupLists(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states,
                       StateBudget& budget, std::uint8_t sep)
    : sep_cls(sep == 10 ? classes.lf : classes.cr),
      nfa_(nfa),
      classes_(classes),
      single_(states),
      budget_(budget),
      count_(classes.count),
      acc_set_(nfa.words, 0),
      tmp_(nfa.words, 0) {
  budget_.Register(this);
  // Besides emptying the tables, this puts in the reserved action 0, so the first action that
  // Record stores gets index 1 and a zero in action_of can mean none.
  Drop();
}

std::uint64_t GroupLists::Hash(const std::int32_t* g, std::size_t count, std::uint8_t kind,
                               std::uint8_t matched) {
  // Kind (0 to 2) and matched (0 or 1) fold into one distinct number: an unmatched kFreshPlain
  // list gives 2, a matched kNoFresh list gives 1.
  std::uint64_t h = Mix(count, kind * 2u + matched);
  for (std::size_t i = 0; i < count; ++i) h = Mix(h, static_cast<std::uint32_t>(g[i]));
  return Avalanche(h);
}

// Equal content gives the same number, which is what lets moves be compared by list number. The
// run g must not point into groups, since it is appended there and the vector may reallocate while
// growing.
std::int32_t GroupLists::Intern(const std::int32_t* g, std::size_t count, std::uint8_t kind,
                                std::uint8_t matched) {
  // The hash only leads to candidates; the full comparison decides, so two lists with colliding
  // hashes remain separate.
  const std::size_t slot = index_.Find(Hash(g, count, kind, matched), [&](std::int32_t id) {
    const GroupList& m = states[static_cast<std::size_t>(id)];
    return m.group_count == count && m.fresh_kind == kind && m.matched == matched &&
           std::equal(g, g + count, groups.begin() + m.group_begin);
  });
  if (index_.At(slot) != kDead) return index_.At(slot);
  const auto id = static_cast<std::int32_t>(states.size());
  states.push_back(
      {static_cast<std::uint32_t>(groups.size()), static_cast<std::uint32_t>(count), kind, matched});
  groups.insert(groups.end(), g, g + count);
  // The list's row starts at id * count_ in both next and action_of, so the two must grow by a
  // full row together with states.
  next.insert(next.end(), static_cast<std::size_t>(count_), kListUnknown);
  escapes_.AddState();
  action_of.insert(action_of.end(), static_cast<std::size_t>(count_), 0);
  // The callback rehashes lists from their stored content, so states and groups must already hold
  // the new list here.
  index_.Put(slot, id, [&](std::int32_t other) {
    const GroupList& m = states[static_cast<std::size_t>(other)];
    return Hash(groups.data() + m.group_begin, m.group_count, m.fresh_kind, m.matched);
  });
  return id;
}

std::int32_t GroupLists::Start(bool at_head) {
  std::int32_t& start = start_[at_head ? 1 : 0];
  if (start == kDead) {
    // A start list is a single fresh group. Its kind is part of the list's identity, so the plain
    // and head starts remain two lists even if their single states were equal.
    const std::int32_t g = at_head ? single_.HeadInitial() : single_.Initial();
    start = Intern(&g, 1, at_head ? kFreshHead : kFreshPlain, 0);
  }
  return start;
}

// Order matters here: survivors are chosen on the states before c is read, then moved, and the
// fresh start comes last so that earlier groups claim their NFA states first. After a flush m has
// a new number, and a row the caller worked out from the old one is void.
std::int32_t GroupLists::Compute(std::int32_t& m, std::uint32_t c, bool may_flush) {
  if (may_flush) {
    // A step adds at most one state per group and the fresh start, and one list.
    const std::size_t groups_before = states[static_cast<std::size_t>(m)].group_count;
    // The room asked for is counted in table entries, a row being count_ of them: 2 groups and 10
    // classes ask for (2 + 3) * 10 = 50.
    if (budget_.Over((groups_before + 3) * static_cast<std::size_t>(count_))) m = ReinternAfterFlush(m);
  }
  const GroupList from = states[static_cast<std::size_t>(m)];
  const std::vector<std::int32_t> moved(groups.begin() + from.group_begin,
                                        groups.begin() + from.group_begin + from.group_count);
  // A fresh start can only be the last group, so its index follows from the size; -1 matches no
  // group.
  const std::int32_t fresh_index =
      from.fresh_kind != kNoFresh ? static_cast<std::int32_t>(moved.size()) - 1 : -1;
  bool match_event = false;
  const std::size_t k = Survivors(moved, c, match_event);
  const bool matched = from.matched != 0 || match_event;
  MoveGroups(moved, k, c, fresh_index, matched);
  // Taken before the fresh start is added, because only the groups counted here have an entry in
  // new_src_.
  const std::size_t kept_groups = new_groups_.size();
  // Until a group has matched, every character boundary starts a new candidate.
  const FreshKind kind = matched ? kNoFresh : AddFreshStart(c);
  return Record(m, c, kind, matched, match_event, kept_groups);
}

std::size_t GroupLists::Survivors(const std::vector<std::int32_t>& moved, std::uint32_t c,
                                  bool& match_event) const {
  // The earliest group that matches here wins over every later one, which is dropped.
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const std::int32_t a = moved[i];
    if (a == kDead) continue;
    const std::uint8_t f = single_.Flags(a);
    // The flags describe the position before c, so a line-tail state matches only when c is the
    // separator itself.
    if ((f & kAcc) != 0 || ((f & kTail) != 0 && c == sep_cls)) {
      match_event = true;
      // The matching group is kept too, as it may still find a longer match: if the second of
      // three groups matches, 2 is returned and the third is dropped.
      return i + 1;
    }
  }
  return moved.size();
}

void GroupLists::MoveGroups(const std::vector<std::int32_t>& moved, std::size_t k, std::uint32_t c,
                            std::int32_t fresh_index, bool matched) {
  std::fill(acc_set_.begin(), acc_set_.end(), 0);
  new_groups_.clear();
  new_src_.clear();
  for (std::size_t i = 0; i < k; ++i) {
    const std::int32_t a = moved[i];
    const std::int32_t to = a == kDead ? kDead : single_.Next(a, c);
    const std::int32_t kept = to == kDead ? kDead : Unclaimed(to);
    // A matched group stays even when nothing of it is left: its match stands unless an earlier
    // group matches too.
    if (kept != kDead || (matched && i == k - 1)) {
      new_groups_.push_back(kept);
      new_src_.push_back(static_cast<std::int32_t>(i) == fresh_index ? -1 : static_cast<std::int32_t>(i));
    }
  }
}

std::int32_t GroupLists::Unclaimed(std::int32_t a) {
  const std::uint64_t* s = single_.SetOf(a);
  bool any = false;
  bool whole = true;
  for (std::size_t w = 0; w < nfa_.words; ++w) {
    // With s = 0110 and acc_set_ = 0010, 0100 is left and acc_set_ becomes 0110; with s = 0010
    // nothing is left and the group dies.
    tmp_[w] = s[w] & ~acc_set_[w];
    any = any || tmp_[w] != 0;
    whole = whole && tmp_[w] == s[w];
    acc_set_[w] |= tmp_[w];
  }
  if (whole) return a;
  return any ? single_.Intern(tmp_.data()) : kDead;
}

FreshKind GroupLists::AddFreshStart(std::uint32_t c) {
  // The whole initial set is kept as is even when it is empty (a pattern that can match nothing), so
  // that the idle list stays the same list.
  const bool head = nfa_.head_used && c == classes_.lf;
  const std::int32_t base_id = head ? single_.HeadInitial() : single_.Initial();
  const std::int32_t left = Unclaimed(base_id);
  if (left == kDead) return kNoFresh;
  new_groups_.push_back(left);
  return head ? kFreshHead : kFreshPlain;
}

std::int32_t GroupLists::Record(std::int32_t m, std::uint32_t c, std::uint8_t kind, bool matched,
                                bool match_event, std::size_t kept_groups) {
  // No earlier group is left that could still overrule the match.
  const bool definitive = matched && new_groups_.size() == 1;
  // Start positions need no work when each kept group stays in its slot. Groups lost at the end do
  // not matter: going from three groups to sources 0, 1 is still an identity, while sources 1, -1
  // need an action.
  bool identity = !match_event && !definitive;
  for (std::size_t j = 0; j < kept_groups && identity; ++j)
    identity = new_src_[j] == static_cast<std::int32_t>(j);
  const bool start0 = !identity && !match_event && !definitive && kept_groups == 1 && new_src_[0] == -1;
  std::int32_t action = 0;
  if (!identity && !start0) {
    action = static_cast<std::int32_t>(actions.size());
    actions.push_back({match_event, definitive, static_cast<std::uint32_t>(action_src.size()),
                       static_cast<std::uint32_t>(new_src_.size())});
    action_src.insert(action_src.end(), new_src_.begin(), new_src_.end());
  }
  // Interning may reallocate next, so the entry is written afterwards through an index, not a
  // reference.
  const std::int32_t target =
      Intern(new_groups_.data(), new_groups_.size(), kind, static_cast<std::uint8_t>(matched ? 1 : 0));
  std::int32_t bits = action != 0 ? kListAction : 0;
  if (start0) bits |= kListStart0;
  if (target == Start(false)) bits |= kListIdle;
  if (!matched && kind == kNoFresh && new_groups_.size() == 1 && new_groups_[0] != kDead) bits |= kListSingle;
  // The entry holds the row offset rather than the list number, so adding a class to it indexes
  // next directly: list 3 with 10 classes is stored as 30 above the flag bits.
  const std::int32_t entry =
      static_cast<std::int32_t>(static_cast<std::size_t>(target) * static_cast<std::size_t>(count_))
          << kShift |
      bits;
  const std::size_t at = static_cast<std::size_t>(m) * static_cast<std::size_t>(count_) + c;
  next[at] = entry;
  action_of[at] = action;
  return entry;
}

std::size_t GroupLists::Escape(std::size_t row, const std::uint8_t* t, std::size_t q, std::size_t n) {
  // The list stays on a character that leads back to it with nothing to record. Its whole row is
  // built for that, without a flush: the caller holds the list.
  auto m = static_cast<std::int32_t>(row / static_cast<std::size_t>(count_));
  if (!escapes_.Known(m)) {
    std::optional<std::array<std::uint8_t, 256>> leaving;
    if (count_ <= 256) {
      std::vector<std::uint8_t> stays(static_cast<std::size_t>(count_), 0);
      for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(count_); ++c) {
        std::int32_t e = next[row + c];
        // Passing false keeps m and row valid through the loop. The table may still grow, which is
        // why next is indexed afresh on each pass.
        if (e == kListUnknown) e = Compute(m, c, false);
        // A move back to the idle list carries kListIdle and so never counts as staying; Skip
        // serves that list.
        stays[c] =
            static_cast<std::size_t>(e >> kShift) == row && (e & (kListSpecial | kListStart0)) == 0 ? 1 : 0;
      }
      leaving = classes_.BytesLeaving(stays, kEscapeCostLimit);
    }
    // With more than 256 classes an absent result is stored.
    escapes_.Set(m, leaving);
  }
  return escapes_.Jump(m, t, q, n);
}

std::size_t GroupLists::Bytes() const {
  return states.capacity() * sizeof(GroupList) + groups.capacity() * sizeof(std::int32_t) +
         (next.capacity() + action_of.capacity()) * sizeof(std::int32_t) +
         actions.capacity() * sizeof(ListAction) + action_src.capacity() * sizeof(std::int32_t) +
         index_.Bytes() + escapes_.Bytes();
}

void GroupLists::Drop() {
  states = {};
  groups = {};
  next = {};
  action_of = {};
  actions = {};
  action_src = {};
  escapes_.Clear();
  index_.Clear();
  // Action 0 stands for "nothing happens to the start positions".
  actions.push_back({false, false, 0, 0});
  // These are list numbers, which mean nothing once the tables are emptied; Start builds them
  // again on demand.
  start_[0] = start_[1] = kDead;
}

std::int32_t GroupLists::ReinternAfterFlush(std::int32_t m) {
  const GroupList from = states[static_cast<std::size_t>(m)];
  // The flush invalidates the single states' numbers as well, so the sets themselves are copied
  // out first. An empty vector marks a dead group; a live one has nfa_.words words even if no bit
  // is set.
  std::vector<std::vector<std::uint64_t>> sets;
  for (std::uint32_t i = 0; i < from.group_count; ++i) {
    const std::int32_t a = groups[from.group_begin + i];
    sets.emplace_back(a == kDead
                          ? std::vector<std::uint64_t>()
                          : std::vector<std::uint64_t>(single_.SetOf(a), single_.SetOf(a) + nfa_.words));
  }
  budget_.Flush();
  std::vector<std::int32_t> renewed;
  for (const auto& s : sets) renewed.push_back(s.empty() ? kDead : single_.Intern(s.data(), true));
  return Intern(renewed.data(), renewed.size(), from.fresh_kind, from.matched);
}

}  // namespace regex
