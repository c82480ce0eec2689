// SingleStates: the deterministic automaton over sets of NFA states, built on demand (lazy subset
// construction), one state per set that a text actually leads to. It serves the walks of one candidate
// group: the longest match from a known start, the walk of a lone group that covers the initial set,
// and the straightforward search (one walk per tried start position).
//
// A state's packed entry carries, below its row, the flags kAcc, kTail, kCoversInit and kCoversHead.
// When the table grows past the size at which its rows miss the nearer caches, the walks hand over to
// sets held in one machine word (WordWalks), where the pattern allows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "regex/re_code_classes.h"
#include "regex/re_fast_match.h"
#include "regex/re_fast_nfa.h"
#include "regex/re_prefilter.h"
#include "regex/re_state_cache.h"

namespace regex {

// An entry of the table not built yet.
inline constexpr std::int32_t kUnknown = -2;

// The flags of a state, below the row in its packed entry.
enum StateFlag : std::int32_t {
  kAcc = 1,         // the set holds the exit state
  kTail = 2,        // the set holds a state with a line-tail transition
  kCoversInit = 4,  // the set holds the whole initial set, so no fresh start can add anything
  kCoversHead = 8,  // the same for the initial set at a line head
};

// Where a walk of a lone unmatched group that covers the initial set stopped.
enum class CoverStop {
  kEndMatch,    // the text ended where the group matches
  kEndNoMatch,  // the text ended without a match
  kAccepts,     // the group matches at q: its longest match begins there
  kDied,        // the group died on the character before q
  kUncovered,   // at q the group no longer covers the initial set
  kWords,       // the walk goes on over word sets from q
};

// The automaton; its states are a cache under the budget, dropped with every other when it is spent.
class SingleStates : public StateBudget::Cache {
 public:
  // Starts with the initial states of nfa; budget drops them with the rest. Once the table holds
  // words_after bytes, WordsOn tells the walks to go on over word sets, when words_possible.
  SingleStates(const FastNfa& nfa, const CodeClasses& classes, StateBudget& budget, std::size_t words_after,
               bool words_possible);

  // Returns the set of state a.
  const std::uint64_t* SetOf(std::int32_t a) const {
    return set_words_.data() + static_cast<std::size_t>(a) * nfa_.words;
  }
  // Returns the state of set s (live states only), made if new; kDead for the empty set unless
  // keep_empty.
  std::int32_t Intern(const std::uint64_t* s, bool keep_empty = false);
  // Returns the packed entry for state a.
  std::int32_t Pack(std::int32_t a) const {
    return a == kDead
               ? kDead
               : static_cast<std::int32_t>(static_cast<std::size_t>(a) * static_cast<std::size_t>(count_))
                         << kShift |
                     flags_[static_cast<std::size_t>(a)];
  }
  // Returns the state of a packed entry that is no kDead or kUnknown.
  std::int32_t IdOf(std::int32_t packed) const { return (packed >> kShift) / count_; }
  // Returns the flags of state a.
  std::uint8_t Flags(std::int32_t a) const { return flags_[static_cast<std::size_t>(a)]; }
  // Returns the packed entry of the move of a on class c, built if new.
  std::int32_t Step(std::int32_t a, std::uint32_t c);
  // Returns the state a moves to on class c, or kDead.
  std::int32_t Next(std::int32_t a, std::uint32_t c) {
    const std::int32_t e = Step(a, c);
    return e == kDead ? kDead : IdOf(e);
  }
  // The state at a start position that is no line head, and at one that is.
  std::int32_t Initial() const { return initial_; }
  std::int32_t HeadInitial() const { return head_initial_; }
  // The sets of Initial() and HeadInitial().
  const std::vector<std::uint64_t>& InitSet() const { return init_set_; }
  const std::vector<std::uint64_t>& HeadSet() const { return head_set_; }
  // The number of states kept.
  std::size_t Count() const { return flags_.size(); }
  // True once walks should step word sets instead.
  bool WordsOn() const { return words_on_; }
  // Drops every state (with the other caches) and returns the new number of state a.
  std::int32_t ReinternAfterFlush(std::int32_t a);

  // Walks from q in packed state a (not kDead), setting last_end at every end of a match, to the
  // longest match; false when it stopped (at q, in a) for the walk to go on over word sets.
  bool WalkLongest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t& q, std::int32_t& a,
                   std::size_t& last_end);
  // Walks a lone unmatched group in packed state a, which covers the initial set, from q for as long as
  // every state reached covers it again; c is the class read last. See CoverStop.
  CoverStop WalkCovering(const std::uint8_t* t, std::size_t n, std::uint32_t sep_cls, std::size_t& q,
                         std::int32_t& a, std::uint32_t& c);
  // The straightforward search; see TREFastMatcher::SearchByWalks.
  std::optional<MatchSpan> SearchByWalks(const std::uint8_t* t, std::size_t n, std::size_t pos, bool at_head,
                                         std::uint8_t sep);

  // StateBudget::Cache.
  std::size_t Bytes() const override;
  std::size_t Entries() const override { return next_.size(); }
  void Drop() override;

 private:
  // Returns the packed entry of the move of packed state a on c, dropping every state first when the
  // budget is spent (a is renewed then).
  std::int32_t Build(std::int32_t& a, std::uint32_t c);
  // Returns where packed state a, staying from q on, is next left (q when that is not known).
  std::size_t Escape(std::int32_t a, const std::uint8_t* t, std::size_t q, std::size_t n);
  // Moves a walk at q to packed state e; after kLoopsBeforeEscape moves from a state to itself, jumps
  // q to where the state is next left.
  void Advance(std::int32_t e, std::int32_t& a, std::uint32_t& loops, const std::uint8_t* t, std::size_t& q,
               std::size_t n) {
    if (e != a) {
      a = e;
      loops = 0;
    } else if (++loops == kLoopsBeforeEscape) {
      // The positions passed over are all in state a and none of them a line end.
      q = Escape(a, t, q, n);
    }
  }
  // Returns the end of the longest match of one walk from packed state a at q.
  std::optional<std::size_t> WalkFrom(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q,
                                      std::int32_t a);
  // Returns the hash of set s.
  std::uint64_t HashSet(const std::uint64_t* s) const;

  // The pattern, its classes and the budget.
  const FastNfa& nfa_;
  const CodeClasses& classes_;
  StateBudget& budget_;
  // The number of classes: the length of a row.
  int count_;
  // The sets of the states, nfa_.words words each.
  std::vector<std::uint64_t> set_words_;
  // Packed entries: row of the state reached << kShift | its flags, or kDead, or kUnknown.
  std::vector<std::int32_t> next_;
  // Per state, its flags.
  std::vector<std::uint8_t> flags_;
  // Finds a state by its set.
  StateIndex index_;
  // The initial states and their sets, kept apart from the states for the cover flags.
  std::int32_t initial_ = kDead;
  std::int32_t head_initial_ = kDead;
  std::vector<std::uint64_t> init_set_;
  std::vector<std::uint64_t> head_set_;
  // Per state, the bytes that leave it.
  EscapeTable escapes_;
  // The table size in bytes at which words_on_ is set, when words_possible_.
  std::size_t words_after_;
  // True when the pattern allows word sets, and once walks should use them.
  bool words_possible_;
  bool words_on_ = false;
  // Scratch for one set.
  std::vector<std::uint64_t> tmp_;
};

}  // namespace regex
