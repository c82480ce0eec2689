// GroupLists: the deterministic automaton over lists of candidate groups, built on demand, with its
// skip scan; one per line separator.
//
// A search carries every candidate start position in one forward pass: the candidates live in groups
// ordered by start, each a single state (SingleStates); an NFA state belongs to the earliest group that
// reaches it (a later group's copy can never win), and a group that matches drops every later one. A
// list of groups, with how its newest group began and whether a group has matched, is a state of this
// automaton. A move between lists may also do something to the start positions (an action). From the
// idle list (only a fresh start) the search skips ahead to the next position whose first bytes can
// begin a match: those byte pairs, and third bytes, are worked out from the pattern (the skip scan).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "regex/re_code_classes.h"
#include "regex/re_fast_nfa.h"
#include "regex/re_prefilter.h"
#include "regex/re_single_states.h"
#include "regex/re_state_cache.h"

namespace regex {

// An entry of the table not built yet; all its low bits are set, so it counts as special.
inline constexpr std::int32_t kListUnknown = -1;

// The bits below the row in a packed entry of the lists' table.
enum ListBit : std::int32_t {
  kListAction = 1,  // the move does something to the start positions (action_of says what)
  kListIdle = 2,    // the list reached is the idle one, from which the search skips ahead
  kListSingle = 4,  // the list reached is one unmatched group without a fresh start: a single walk
  // Any of the above, or not built yet.
  kListSpecial = kListAction | kListIdle | kListSingle,
  // The fresh start of the list left is the first group of the list reached, which starts at the
  // position the move leaves; nothing else happens to the start positions.
  kListStart0 = 8,
};

// How the newest group of a list began.
enum FreshKind : std::uint8_t {
  kNoFresh,     // it is no fresh start
  kFreshPlain,  // at the current position, which is no line head
  kFreshHead,   // at the current position, which is a line head
};

// One list of candidate groups, in order of their start positions.
struct GroupList {
  // Offset of its groups in GroupLists::groups.
  std::uint32_t group_begin;
  // The number of groups.
  std::uint32_t group_count;
  // How its newest group began (kNoFresh, kFreshPlain, kFreshHead).
  std::uint8_t fresh_kind;
  // True when its newest group has matched; no group is started after that.
  std::uint8_t matched;
};

// What a move between lists does besides moving.
struct ListAction {
  // The newest group matched at the position the move leaves.
  bool match_event;
  // The list reached holds only the matched group: the search goes on as one walk.
  bool definitive;
  // Where its sources begin in GroupLists::action_src: for each group of the list reached but its
  // fresh start, the group it comes from (never an earlier one), or -1 for the fresh start of the list
  // left (only last).
  std::uint32_t src_begin;
  // The number of sources.
  std::uint32_t src_count;
};

// The lists for one line separator; a cache under the budget, like the single states it refers to.
class GroupLists : public StateBudget::Cache {
 public:
  // Starts empty for the separator sep (13 or 10).
  GroupLists(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states, StateBudget& budget,
             std::uint8_t sep);

  // Returns the list of the groups g, made if new.
  std::int32_t Intern(const std::int32_t* g, std::size_t count, std::uint8_t kind, std::uint8_t matched);
  // Returns the list at a start position that is (or is not) a line head.
  std::int32_t Start(bool at_head);
  // Returns the list left when a lone unmatched group dies on class c.
  std::int32_t AfterDeath(std::uint32_t c) { return Start(nfa_.head_used && c == classes_.lf); }
  // Builds the move of list m on class c and returns its packed entry; may drop every state first
  // (renewing m) when may_flush.
  std::int32_t Compute(std::int32_t& m, std::uint32_t c, bool may_flush = true);
  // Returns where the list at row, staying from q on, is next left (q when that is not known).
  std::size_t Escape(std::size_t row, const std::uint8_t* t, std::size_t q, std::size_t n);
  // Returns the first position at or after q where the idle list can be left; the skip scan is
  // worked out on first use.
  std::size_t Skip(const std::uint8_t* t, std::size_t q, std::size_t n) {
    if (!skip_ready_) PrepareSkip();
    return FindAtBoundary(pairs_, t, q, n);
  }

  // StateBudget::Cache.
  std::size_t Bytes() const override;
  std::size_t Entries() const override { return next.size(); }
  void Drop() override;

  // The class of the separator.
  const std::uint32_t sep_cls;
  // The lists.
  std::vector<GroupList> states;
  // The groups of all lists, one run per list.
  std::vector<std::int32_t> groups;
  // Packed entries: row of the list reached << kShift | kList... bits, or kListUnknown.
  std::vector<std::int32_t> next;
  // For entries with kListAction: the index into actions.
  std::vector<std::int32_t> action_of;
  std::vector<ListAction> actions;
  // The sources of all actions, one run per action.
  std::vector<std::int32_t> action_src;

 private:
  // Returns the hash of a list.
  static std::uint64_t Hash(const std::int32_t* g, std::size_t count, std::uint8_t kind,
                            std::uint8_t matched);
  // Drops every state and returns the new number of list m.
  std::int32_t ReinternAfterFlush(std::int32_t m);
  // Returns the number of groups of groups that stay when class c is read: up to the earliest that
  // matches there (match_event), else all.
  std::size_t Survivors(const std::vector<std::int32_t>& groups, std::uint32_t c, bool& match_event) const;
  // Moves the first k groups on c into new_groups_ (with their sources in new_src_), an NFA state
  // staying in the earliest group only; fresh_index is the group that is a fresh start, or -1.
  void MoveGroups(const std::vector<std::int32_t>& groups, std::size_t k, std::uint32_t c,
                  std::int32_t fresh_index, bool matched);
  // Returns single state a less the NFA states that earlier groups hold (acc_set_), and adds what is
  // left to them: a itself when nothing is taken away, kDead when nothing is left.
  std::int32_t Unclaimed(std::int32_t a);
  // Adds the fresh start after class c to new_groups_ and returns how it began.
  FreshKind AddFreshStart(std::uint32_t c);
  // Stores the move of list m on c to the list of new_groups_ and returns its entry.
  std::int32_t Record(std::int32_t m, std::uint32_t c, std::uint8_t kind, bool matched, bool match_event,
                      std::size_t kept_groups);
  // Works out the byte pairs (and third bytes) from which the idle list can be left.
  void PrepareSkip();

  // The pattern, its classes, the single states of the groups, and the budget.
  const FastNfa& nfa_;
  const CodeClasses& classes_;
  SingleStates& single_;
  StateBudget& budget_;
  // The number of classes: the length of a row.
  int count_;
  // Finds a list by its content.
  StateIndex index_;
  // The list at a start position that is not (0) or is (1) a line head; kDead until built.
  std::int32_t start_[2] = {kDead, kDead};
  // Per list, the bytes that leave it.
  EscapeTable escapes_;
  // True once pairs_ holds the positions that can leave the idle list; they depend on the pattern
  // alone, so they outlive a flush.
  bool skip_ready_ = false;
  // The first bytes of every character position at which a group can begin that may match.
  BytePairScanner pairs_;
  // Scratch of Compute: the NFA states of the groups moved so far, one set, and the new list.
  std::vector<std::uint64_t> acc_set_;
  std::vector<std::uint64_t> tmp_;
  std::vector<std::int32_t> new_groups_;
  std::vector<std::int32_t> new_src_;
};

}  // namespace regex
