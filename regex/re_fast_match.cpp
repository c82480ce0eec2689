// TREFastMatcher: classes of codes, deterministic states built on demand (single walks and lists of
// candidate groups), walks over word-sized sets, skipping ahead and jumping over loops, the
// plain-string search and the budget.
//
// Transition tables hold packed entries, so that the search loops do one load per character: an
// entry is the row of the state reached (its number times the number of classes) shifted left by
// kShift, with a few bits below it that say what the loop must know about that state without looking
// it up. A set of NFA states keeps only the states that can still do something (read a character,
// accept or take a line-tail move); the others are implied by their closure and only make equal
// futures look different.

#include "regex/re_fast_match.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "regex/re_literal.h"
#include "regex/re_prefilter.h"

namespace regex {
namespace {

// No state: the empty set of NFA states; also the entry of a move to it.
constexpr std::int32_t kDead = -1;
// An entry of a single-state table not built yet.
constexpr std::int32_t kUnknown = -2;
// An entry of a list table not built yet; all its low bits are set, so it counts as special.
constexpr std::int32_t kMetaUnknown = -1;
// Bits below the row in a packed entry.
constexpr int kShift = 4;
// Single states: the set holds the exit state.
constexpr std::int32_t kAcc = 1;
// Single states: the set holds a state with a line-tail transition.
constexpr std::int32_t kTail = 2;
// Single states: the set holds every state of the initial set, so no fresh start can add anything.
constexpr std::int32_t kCoversInit = 4;
// Single states: the same for the initial set at a line head.
constexpr std::int32_t kCoversHead = 8;
// Lists: the move does something to the start positions (an index into actions says what).
constexpr std::int32_t kMAction = 1;
// Lists: the list reached is the idle one, from which the search skips ahead.
constexpr std::int32_t kMIdle = 2;
// Lists: the list reached is one unmatched group without a fresh start, searched as a single walk.
constexpr std::int32_t kMSingle = 4;
// Lists: any of the above, or not built yet.
constexpr std::int32_t kMSpecial = kMAction | kMIdle | kMSingle;
// Lists: the fresh start of the list left is the first group of the list reached, which starts at the
// position the move leaves; nothing else happens to the start positions.
constexpr std::int32_t kMStart0 = 8;
// A pattern that spells a few plain strings is searched for as those strings when they are at most
// this many, none longer than kWordSetLongest bytes.
constexpr std::size_t kWordSetMost = 32;
constexpr std::size_t kWordSetLongest = 64;
// After this many moves of a walk from a state to itself, the bytes that leave the state are looked up
// (built once per state) and the walk jumps to the next of them.
constexpr std::uint32_t kLoopsBeforeEscape = 8;
// A state is left by so many common bytes that jumping to the next of them would not pay: the sum of
// their ByteFrequency estimates is above this.
constexpr int kEscapeCostLimit = 400;
// A state's escape bytes are not built yet.
constexpr std::int32_t kEscapeUnknown = -2;
// A state has no escape bytes worth a jump.
constexpr std::int32_t kEscapeNone = -1;
// The most entries a table may hold, so that every row fits a packed entry.
constexpr std::size_t kMaxEntries = std::size_t{1} << 27;
// The largest table of closures kept for the NFA's states, in bytes.
constexpr std::size_t kClosureTableBytes = std::size_t{8} << 20;
// The largest tables for stepping sets held in one word, in bytes.
constexpr std::size_t kBitTableBytes = std::size_t{4} << 20;
// How the newest group of a list of groups began: it is no fresh start.
constexpr std::uint8_t kNoFresh = 0;
// It began at the current position, which is no line head.
constexpr std::uint8_t kFreshPlain = 1;
// It began at the current position, which is a line head.
constexpr std::uint8_t kFreshHead = 2;

// Per byte: 1 when it begins a double-byte character.
constexpr std::array<std::uint8_t, 256> kLeadTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    table[static_cast<std::size_t>(b)] = IsLeadByte(static_cast<std::uint8_t>(b)) ? 1 : 0;
  return table;
}();

// Returns the index of a character's class: the byte b alone, or with the byte after it when b is a
// lead byte (two is 1); without a branch, as text mixes both kinds unpredictably.
inline std::uint32_t CodeIndex(std::uint32_t b, std::uint32_t after, std::uint32_t two) {
  return b << (8 * two) | (after & (0u - two));
}

// Mixes one word into a hash.
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDULL;
}

// Spreads every bit of a hash over its low bits, which pick the slot: the low bits of a product depend
// on the low bits of its factors only, so sets that differ in high state numbers alone would collide.
inline std::uint64_t Avalanche(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

// Returns true when the byte at r is the second byte of a character, given that b begins one.
inline bool InCharacter(const std::uint8_t* t, std::size_t b, std::size_t r) {
  return IsTrailByte(reinterpret_cast<const char*>(t + b), reinterpret_cast<const char*>(t + r));
}

// An open-addressing index from content hashes to state numbers; the caller compares contents.
class StateIndex {
 public:
  // Forgets every state.
  void Clear() {
    slots_.assign(64, kDead);
    used_ = 0;
  }
  // Returns the slot where a state with hash h either is (equal(id) true) or may be put.
  template <typename Equal>
  std::size_t Find(std::uint64_t h, Equal equal) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kDead || equal(slots_[i])) return i;
    }
  }
  // The state in slot i, or kDead.
  std::int32_t At(std::size_t i) const { return slots_[i]; }
  // Puts id into the free slot i; rehash(id) gives the hash of any stored state.
  template <typename Rehash>
  void Put(std::size_t i, std::int32_t id, Rehash rehash) {
    slots_[i] = id;
    if (++used_ * 2 <= slots_.size()) return;
    std::vector<std::int32_t> old(slots_.size() * 2, kDead);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::int32_t s : old) {
      if (s == kDead) continue;
      std::size_t j = rehash(s) & mask;
      while (slots_[j] != kDead) j = (j + 1) & mask;
      slots_[j] = s;
    }
  }
  // Bytes held.
  std::size_t Bytes() const { return slots_.capacity() * sizeof(std::int32_t); }

 private:
  std::vector<std::int32_t> slots_ = std::vector<std::int32_t>(64, kDead);
  std::size_t used_ = 0;
};

}  // namespace

struct TREFastMatcher::Impl {
  // One non-empty character transition of the NFA.
  struct Range {
    TREChar lo;
    TREChar hi;
    int target;
  };
  // One list of candidate groups, in order of their start positions.
  struct Meta {
    // Offset of its groups in MetaCache::groups.
    std::uint32_t group_begin;
    // The number of groups.
    std::uint32_t group_count;
    // How its newest group began (kNoFresh, kFreshPlain, kFreshHead).
    std::uint8_t fresh_kind;
    // True when its newest group has matched; no group is started after that.
    std::uint8_t matched;
  };
  // What a transition between lists does besides moving.
  struct Action {
    // The newest group matched at the position the transition leaves.
    bool match_event;
    // The list reached holds only the matched group: the search goes on as one walk.
    bool definitive;
    // Where its sources begin in MetaCache::action_src: for each group of the list reached but its
    // fresh start, the group it comes from (never an earlier one), or -1 for the fresh start of the
    // list left (only last).
    std::uint32_t src_begin;
    // The number of sources.
    std::uint32_t src_count;
  };
  // The lists of groups for one line separator.
  struct MetaCache {
    std::vector<Meta> states;
    std::vector<std::int32_t> groups;
    // Packed entries: row of the list reached << kShift | kM... bits, or kMetaUnknown.
    std::vector<std::int32_t> next;
    // For entries with kMAction: the index into actions.
    std::vector<std::int32_t> action_of;
    std::vector<Action> actions;
    // The sources of all actions, one run per action.
    std::vector<std::int32_t> action_src;
    StateIndex index;
    // The list at a start position that is not (0) or is (1) a line head; kDead until built.
    std::int32_t start[2] = {kDead, kDead};
    // Per list: kEscapeUnknown, kEscapeNone, or the index in escapes of the bytes that leave it.
    std::vector<std::int32_t> escape_of;
    // The escape bytes of lists, each as a scanner.
    std::vector<ByteSetScanner> escapes;
    // True once `pairs` holds the positions that can leave the idle list; they depend on the pattern
    // alone, so they outlive a flush.
    bool skip_ready = false;
    // The first bytes of every character position at which a group can begin that may match.
    BytePairScanner pairs;
  };

  // --- the NFA ---
  int nfa_states = 0;
  int exit_state = 1;
  int entry_state = 0;
  std::vector<std::uint32_t> range_begin;
  std::vector<Range> ranges;
  std::vector<std::uint32_t> eps_begin;
  std::vector<int> eps;
  std::vector<std::pair<int, int>> head_moves;
  std::vector<std::uint8_t> tail_state;
  bool head_used = false;
  bool tail_used = false;
  // The states that read a character, accept or take a line-tail move; the only ones sets keep.
  std::vector<std::uint64_t> live_mask;
  // The states with a line-tail move.
  std::vector<std::uint64_t> tail_mask;
  // Per NFA state, its closure under empty moves restricted to live_mask; empty when too large.
  std::vector<std::uint64_t> closure_of;

  // --- classes of codes ---
  int ncls = 1;
  // Class of every code: single bytes at their value, double-byte codes at lead * 256 + trail.
  std::vector<std::uint16_t> cls;
  std::vector<TREChar> rep;
  std::uint32_t lf_cls = 0;
  std::uint32_t cr_cls = 0;

  // --- a pattern that is one plain string ---
  std::unique_ptr<LiteralFinder> literal;

  // --- a pattern that is a few plain strings ---
  struct WordSet {
    // The strings, those with the same first byte together and the longest of them first.
    std::vector<std::string> words;
    // Per string, its first eight bytes (fewer for a shorter string) as a little-endian word, and the
    // mask of the bytes it has.
    std::vector<std::uint64_t> heads;
    std::vector<std::uint64_t> head_masks;
    // Per first byte, where its strings begin in words (the next byte's entry is where they end).
    std::array<std::uint16_t, 257> begin_of{};
    // The first bytes of the strings.
    BytePairScanner starts;
  };
  std::unique_ptr<WordSet> word_set;

  // --- a pattern that matches runs of one set of one-byte codes ---
  // 1 for a byte of the set; empty unless the pattern is such a run.
  std::vector<std::uint8_t> run_bytes;
  // The bytes of the set, as a scanner.
  std::unique_ptr<ByteSetScanner> run_scanner;

  // --- single states (sets of NFA states) ---
  std::size_t words = 1;
  std::vector<std::uint64_t> set_words;
  // Packed entries: row of the state reached << kShift | its flags, or kDead, or kUnknown.
  std::vector<std::int32_t> next;
  std::vector<std::uint8_t> flags;
  StateIndex a_index;
  std::int32_t initial = kDead;
  std::int32_t head_initial = kDead;
  // Per single state: kEscapeUnknown, kEscapeNone, or the index in escapes of the bytes that leave it.
  std::vector<std::int32_t> escape_of;
  std::vector<ByteSetScanner> escapes;
  // The sets of initial and head_initial, kept apart from the states for the cover flags.
  std::vector<std::uint64_t> init_set;
  std::vector<std::uint64_t> head_set;

  // --- lists of groups, per separator (0 CR, 1 LF) ---
  MetaCache meta[2];

  // --- budget ---
  std::size_t budget = 0;
  std::size_t flushes = 0;
  // True when one step of the forward pass could add more entries than a packed row can address; such
  // a pattern is searched by single walks, which add one state at a time.
  bool walks_only = false;

  // --- single walks over sets held in one word (bit i: the i-th live NFA state) ---
  // Per NFA state, its bit, or -1 for a state that is not live.
  std::vector<int> bit_of;
  // The number of bytes of a word that live states use.
  int bit_chunks = 0;
  // True when the live states fit one word and the tables their budget.
  bool bits_possible = false;
  // True once single walks use the word sets; set when the single states' table grows large.
  bool bits_on = false;
  // The size of the single states' table at which bits_on is set.
  std::size_t bits_after = kBitWalksAfterBytes;
  // Per class, per byte of the word, per value of that byte: the set its states move to.
  std::vector<std::uint64_t> bit_moves;
  // The exit state, the states with a line-tail move, and the initial sets, as words.
  std::uint64_t bit_acc = 0;
  std::uint64_t bit_tail = 0;
  std::uint64_t bit_init = 0;
  std::uint64_t bit_head = 0;

  // --- scratch ---
  std::vector<std::uint64_t> tmp;
  std::vector<std::uint64_t> acc_set;
  std::vector<int> stack;
  std::vector<std::int32_t> new_groups;
  std::vector<std::int32_t> new_src;
  std::vector<std::size_t> starts;

  Impl(const TRE_NFA& nfa, std::size_t budget_bytes, std::size_t bit_walks_after);

  // Copies the states and moves of nfa.
  void CopyNfa(const TRE_NFA& nfa);
  // Marks the live states and the line-tail states, and builds closure_of.
  void BuildMasks();
  // Cuts the codes into classes at every label boundary.
  void BuildClasses();
  // Sets literal when the pattern is one plain string.
  void DetectLiteral(const TRE_NFA& nfa);
  // Sets word_set when the pattern spells a few plain strings and nothing else.
  void DetectWordSet(const TRE_NFA& nfa);
  // Sets run_bytes when the pattern matches exactly the runs of one set of one-byte codes, as
  // "[0-9]+" does; needs the initial states.
  void DetectByteRun();

  // Reads the character at q: its class, and its length in len.
  std::uint32_t ReadClass(const std::uint8_t* t, std::size_t q, std::size_t n, std::size_t& len) const {
    const std::uint32_t b = t[q];
    if (kLeadTable[b] != 0 && q + 1 < n) {
      len = 2;
      return cls[b << 8 | t[q + 1]];
    }
    len = 1;
    return cls[b];
  }

  // --- sets ---
  // Returns the set of single state a.
  std::uint64_t* SetOf(std::int32_t a) { return set_words.data() + static_cast<std::size_t>(a) * words; }
  // Returns true when set s holds NFA state i.
  bool Has(const std::uint64_t* s, int i) const { return (s[i >> 6] >> (i & 63) & 1) != 0; }
  // Adds state and everything it reaches by empty moves to s.
  void AddClosure(std::uint64_t* s, int state);
  // Adds what a move to target brings to s (the caller keeps only live states).
  void AddMove(std::uint64_t* s, int target);
  // Returns the hash of set s.
  std::uint64_t HashSet(const std::uint64_t* s) const {
    std::uint64_t h = words;
    for (std::size_t i = 0; i < words; ++i) h = Mix(h, s[i]);
    return Avalanche(h);
  }
  // Returns the single state of set s, made if new; kDead for the empty set unless keep_empty.
  std::int32_t Intern(const std::uint64_t* s, bool keep_empty = false);
  // Returns the packed entry for state a.
  std::int32_t PackA(std::int32_t a) const {
    return a == kDead
               ? kDead
               : static_cast<std::int32_t>(static_cast<std::size_t>(a) * static_cast<std::size_t>(ncls))
                         << kShift |
                     flags[static_cast<std::size_t>(a)];
  }
  // Returns the state of a packed entry that is no kDead or kUnknown.
  std::int32_t IdOfA(std::int32_t packed) const { return (packed >> kShift) / ncls; }
  // Returns the packed entry of the move of a on class c, built if new.
  std::int32_t StepA(std::int32_t a, std::uint32_t c);
  // Returns the single state a moves to on class c, or kDead.
  std::int32_t NextA(std::int32_t a, std::uint32_t c) {
    const std::int32_t e = StepA(a, c);
    return e == kDead ? kDead : IdOfA(e);
  }

  // --- lists ---
  std::uint64_t HashMeta(const std::int32_t* g, std::size_t count, std::uint8_t kind,
                         std::uint8_t matched) const {
    std::uint64_t h = Mix(count, kind * 2u + matched);
    for (std::size_t i = 0; i < count; ++i) h = Mix(h, static_cast<std::uint32_t>(g[i]));
    return Avalanche(h);
  }
  // Returns the list of the groups g, made if new.
  std::int32_t InternMeta(MetaCache& mc, const std::int32_t* g, std::size_t count, std::uint8_t kind,
                          std::uint8_t matched);
  // Returns the list at a start position that is (or is not) a line head.
  std::int32_t StartMeta(MetaCache& mc, bool at_head);
  // Builds the move of list m on class c and returns its packed entry; may flush first (renewing m).
  std::int32_t ComputeMeta(MetaCache& mc, std::int32_t& m, std::uint32_t c, std::uint32_t sep_cls,
                           bool may_flush = true);
  // Builds the byte pairs from which the idle list can be left.
  void PrepareSkip(MetaCache& mc, std::uint32_t sep_cls);
  // Returns the first position at or after q where the idle list can be left.
  std::size_t Skip(const MetaCache& mc, const std::uint8_t* t, std::size_t q, std::size_t n) const;
  // Adds the scanner for the bytes that leave a state staying on the classes marked in stays; returns its
  // index or kEscapeNone.
  std::int32_t MakeEscapes(const std::vector<std::uint8_t>& stays, std::vector<ByteSetScanner>& out) const;
  // Returns where the list at row, staying from q on, is next left (q when that is not known).
  std::size_t EscapeList(MetaCache& mc, std::size_t row, std::uint32_t sep_cls, const std::uint8_t* t,
                         std::size_t q, std::size_t n);
  // Returns where single state a, staying from q on, is next left (q when that is not known).
  std::size_t EscapeState(std::int32_t a, const std::uint8_t* t, std::size_t q, std::size_t n);

  // --- budget ---
  std::size_t Bytes() const;
  // Returns true when the states must be dropped before a step adding extra_entries.
  bool OverBudget(std::size_t extra_entries) const;
  // Drops every state built on demand and builds the initial ones again.
  void Flush();
  // Flushes and returns the new number of single state a.
  std::int32_t ReinternAfterFlush(std::int32_t a);
  // Flushes and returns the new number of list m.
  std::int32_t ReinternMetaAfterFlush(MetaCache& mc, std::int32_t m);

  // --- searches ---
  std::optional<MatchSpan> LiteralSearch(const std::uint8_t* t, std::size_t n, std::size_t pos) const;
  // The search of a pattern that matches runs of one set of one-byte codes.
  std::optional<MatchSpan> ByteRunSearch(const std::uint8_t* t, std::size_t n, std::size_t pos) const;
  // The search of a pattern that is a few plain strings.
  std::optional<MatchSpan> WordSetSearch(const std::uint8_t* t, std::size_t n, std::size_t pos) const;
  // The forward pass over lists of groups; see TREFastMatcher::Search.
  std::optional<MatchSpan> Search(const std::uint8_t* t, std::size_t n, std::size_t pos, bool at_head,
                                  std::uint8_t sep);
  // Walks one unmatched group that covers the initial set; see the definition.
  bool WalkSingle(MetaCache& mc, const std::uint8_t* t, std::size_t n, std::uint8_t sep,
                  std::uint32_t sep_cls, std::size_t& q, std::int32_t a, std::size_t start, std::int32_t& m,
                  std::optional<MatchSpan>& result);
  // WalkSingle over word sets.
  bool WalkSingleBits(MetaCache& mc, const std::uint8_t* t, std::size_t n, std::uint8_t sep,
                      std::uint32_t sep_cls, std::size_t& q, std::uint64_t s, std::size_t start,
                      std::int32_t& m, std::optional<MatchSpan>& result);
  // Returns the list left when a lone unmatched group dies on class c.
  std::int32_t ListAfterDeath(MetaCache& mc, std::uint32_t c);
  // Returns the longest match of the group at single state a (packed) from q, or last_end.
  MatchSpan WalkLongest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q, std::int32_t a,
                        std::size_t start, std::size_t last_end);
  // WalkLongest over word sets.
  MatchSpan WalkLongestBits(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q,
                            std::uint64_t s, std::size_t start, std::size_t last_end) const;

  // --- word sets ---
  void PrepareBits();
  // Builds the tables of word-set moves and turns bits_on on.
  void BuildBitMoves();
  // Returns the set of state a as a word.
  std::uint64_t ToBits(std::int32_t a) const {
    return SetToBits(set_words.data() + static_cast<std::size_t>(a) * words);
  }
  // Returns set s as a word.
  std::uint64_t SetToBits(const std::uint64_t* s) const;
  // Returns the single state of word set s, made if new; may flush first.
  std::int32_t FromBits(std::uint64_t s);
  // Returns the set that s moves to on class c.
  std::uint64_t StepBits(std::uint64_t s, std::uint32_t c) const {
    const std::uint64_t* table =
        bit_moves.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bit_chunks) * 256;
    std::uint64_t to = 0;
    for (; s != 0; s >>= 8, table += 256) to |= table[s & 0xFF];
    return to;
  }
  // Returns the end of the longest match of one walk from single state a (packed) at q.
  std::optional<std::size_t> WalkFrom(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q,
                                      std::int32_t a);
  // The straightforward search over single states; see TREFastMatcher::SearchByWalks.
  std::optional<MatchSpan> SearchByWalks(const std::uint8_t* t, std::size_t n, std::size_t pos, bool at_head,
                                         std::uint8_t sep);
};

TREFastMatcher::Impl::Impl(const TRE_NFA& nfa, std::size_t budget_bytes, std::size_t bit_walks_after)
    : budget(budget_bytes), bits_after(bit_walks_after) {
  CopyNfa(nfa);
  words = static_cast<std::size_t>(nfa_states) / 64 + 1;
  BuildMasks();
  BuildClasses();
  DetectLiteral(nfa);
  if (!literal) DetectWordSet(nfa);
  walks_only = (static_cast<std::size_t>(nfa_states) + 4) * static_cast<std::size_t>(ncls) > kMaxEntries / 4;
  PrepareBits();
  tmp.assign(words, 0);
  acc_set.assign(words, 0);
  starts.assign(static_cast<std::size_t>(nfa_states) + 2, 0);

  Flush();
  flushes = 0;
  DetectByteRun();
}

void TREFastMatcher::Impl::CopyNfa(const TRE_NFA& nfa) {
  nfa_states = nfa.StateCount();
  entry_state = nfa.EntryState();
  exit_state = nfa.ExitState();
  head_used = nfa.LineHeadUsed();
  tail_used = nfa.LineTailUsed();
  tail_state.assign(static_cast<std::size_t>(nfa_states), 0);
  range_begin.assign(static_cast<std::size_t>(nfa_states) + 1, 0);
  eps_begin.assign(static_cast<std::size_t>(nfa_states) + 1, 0);
  for (int s = 0; s < nfa_states; ++s) {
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

void TREFastMatcher::Impl::BuildMasks() {
  // A state that only has empty moves (or line-head moves, which count at a search's start only) adds
  // nothing once its closure is in the set.
  live_mask.assign(words, 0);
  tail_mask.assign(words, 0);
  for (int s = 0; s < nfa_states; ++s) {
    const bool reads =
        range_begin[static_cast<std::size_t>(s)] < range_begin[static_cast<std::size_t>(s) + 1];
    const bool tail = tail_state[static_cast<std::size_t>(s)] != 0;
    if (reads || tail || s == exit_state)
      live_mask[static_cast<std::size_t>(s) >> 6] |= std::uint64_t{1} << (s & 63);
    if (tail) tail_mask[static_cast<std::size_t>(s) >> 6] |= std::uint64_t{1} << (s & 63);
  }
  if (static_cast<std::size_t>(nfa_states) * words * sizeof(std::uint64_t) > kClosureTableBytes) return;
  closure_of.assign(static_cast<std::size_t>(nfa_states) * words, 0);
  std::vector<std::uint64_t> one(words);
  for (int s = 0; s < nfa_states; ++s) {
    std::fill(one.begin(), one.end(), 0);
    AddClosure(one.data(), s);
    std::uint64_t* out = closure_of.data() + static_cast<std::size_t>(s) * words;
    for (std::size_t w = 0; w < words; ++w) out[w] = one[w] & live_mask[w];
  }
}

void TREFastMatcher::Impl::BuildClasses() {
  // Cut the codes 1..kHighestTextCode at every label boundary; CR and LF always stand alone, as the
  // searches must tell them from other codes. Codes that no label holds share class 0.
  std::vector<std::pair<std::uint32_t, int>> events;
  events.reserve(ranges.size() * 2 + 6);
  for (const Range& r : ranges) {
    events.emplace_back(r.lo, 1);
    events.emplace_back(std::uint32_t{r.hi} + 1, -1);
  }
  for (const std::uint32_t forced : {10u, 11u, 13u, 14u, 1u, std::uint32_t{kHighestTextCode} + 1}) {
    events.emplace_back(forced, 0);
  }
  std::sort(events.begin(), events.end());
  // Single bytes sit below 0x100 and double-byte codes at 0x8100 and above, so one table holds both.
  cls.assign(65536, 0);
  rep.assign(1, 1);
  int coverage = 0;
  std::size_t e = 0;
  while (e < events.size()) {
    const std::uint32_t lo = events[e].first;
    while (e < events.size() && events[e].first == lo) coverage += events[e++].second;
    if (e == events.size() || lo > kHighestTextCode) break;
    const std::uint32_t hi = events[e].first;  // exclusive
    std::uint16_t c = 0;
    if (coverage > 0 || lo == 10 || lo == 13) {
      c = static_cast<std::uint16_t>(rep.size());
      rep.push_back(static_cast<TREChar>(lo));
    }
    for (std::uint32_t code = lo; code < std::min<std::uint32_t>(hi, 256); ++code) cls[code] = c;
    for (std::uint32_t code = std::max<std::uint32_t>(lo, 0x8100); code < hi; ++code) cls[code] = c;
  }
  ncls = static_cast<int>(rep.size());
  lf_cls = cls[10];
  cr_cls = cls[13];
}

void TREFastMatcher::Impl::DetectLiteral(const TRE_NFA& nfa) {
  // A chain from the entry to the exit state, one single-code transition per state, spells one plain
  // string. Each code must read back as itself from its bytes at a character boundary, so that
  // comparing bytes there is comparing codes.
  if (head_used || tail_used) return;
  std::string bytes;
  int state = entry_state;
  for (int steps = 0; state != exit_state; ++steps) {
    const int t = nfa.FirstTransition(state);
    if (steps > nfa_states || t < 0 || nfa.Transition(t).Next >= 0) return;
    const TRE_NFATransition& move = nfa.Transition(t);
    if (move.StartCode != move.EndCode || move.StartCode == kEmptyLabel ||
        move.StartCode == nfa.LineHeadCode() || move.StartCode == nfa.LineTailCode() || move.StartCode == 0) {
      return;
    }
    const TREChar code = move.StartCode;
    if (code <= 0xFF) {
      if (IsLeadByte(static_cast<std::uint8_t>(code))) return;
      bytes += static_cast<char>(code);
    } else {
      if (!IsLeadByte(static_cast<std::uint8_t>(code >> 8)) || (code & 0xFF) == 0) return;
      bytes += static_cast<char>(code >> 8);
      bytes += static_cast<char>(code & 0xFF);
    }
    state = move.Target;
  }
  if (nfa.FirstTransition(exit_state) >= 0 || bytes.empty()) return;
  literal = std::make_unique<LiteralFinder>(std::move(bytes));
}

void TREFastMatcher::Impl::DetectWordSet(const TRE_NFA& nfa) {
  // Every path from the entry to the exit state, through empty moves and moves of one code each,
  // spells one string; the pattern is those strings when there are no others (no loop, no range, no
  // anchor) and they are few and short. Codes are written as bytes as for one plain string.
  if (head_used || tail_used || nfa.FirstTransition(exit_state) >= 0) return;
  std::vector<std::string> found;
  std::size_t visits = 0;
  bool failed = false;
  std::string bytes;
  // A path longer than the longest string allowed, or one through too many states, is given up on,
  // which also ends a loop of empty moves.
  const auto walk = [&](const auto& self, int state, std::size_t depth) -> void {
    if (failed) return;
    if (++visits > 4096 || depth > kWordSetLongest * 2 + 8) {
      failed = true;
      return;
    }
    if (state == exit_state) {
      if (bytes.empty() || found.size() == kWordSetMost) {
        failed = true;
        return;
      }
      found.push_back(bytes);
      return;
    }
    for (int t = nfa.FirstTransition(state); t >= 0 && !failed; t = nfa.Transition(t).Next) {
      const TRE_NFATransition& move = nfa.Transition(t);
      if (move.StartCode == kEmptyLabel) {
        self(self, move.Target, depth + 1);
        continue;
      }
      const TREChar code = move.StartCode;
      if (move.EndCode != code || code == nfa.LineHeadCode() || code == nfa.LineTailCode() || code == 0) {
        failed = true;
        return;
      }
      const std::size_t size_before = bytes.size();
      if (code <= 0xFF) {
        if (IsLeadByte(static_cast<std::uint8_t>(code))) failed = true;
        bytes += static_cast<char>(code);
      } else {
        if (!IsLeadByte(static_cast<std::uint8_t>(code >> 8)) || (code & 0xFF) == 0) failed = true;
        bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
      }
      if (bytes.size() > kWordSetLongest) failed = true;
      if (!failed) self(self, move.Target, depth + 1);
      bytes.resize(size_before);
    }
  };
  walk(walk, entry_state, 0);
  if (failed || found.size() < 2) return;
  // Longest first within a first byte, so that the first string found at a position is the longest.
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    if (a[0] != b[0]) return static_cast<std::uint8_t>(a[0]) < static_cast<std::uint8_t>(b[0]);
    return a.size() > b.size();
  });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  auto set = std::make_unique<WordSet>();
  set->words = std::move(found);
  const std::vector<std::string>& words = set->words;
  std::size_t i = 0;
  for (int b = 0; b < 256; ++b) {
    set->begin_of[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(i);
    while (i < words.size() && static_cast<std::uint8_t>(words[i][0]) == b) ++i;
  }
  set->begin_of[256] = static_cast<std::uint16_t>(words.size());
  for (const std::string& word : words) {
    std::uint64_t head = 0;
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < word.size() && k < 8; ++k) {
      head |= std::uint64_t{static_cast<std::uint8_t>(word[k])} << (8 * k);
      mask |= std::uint64_t{0xFF} << (8 * k);
    }
    set->heads.push_back(head);
    set->head_masks.push_back(mask);
  }
  // Candidates: the first two bytes of a string (any second byte after a one-byte string), and the
  // third where every string of the pair has one.
  std::array<std::array<std::uint8_t, 256>, 1> none{};
  std::vector<std::pair<std::uint16_t, std::array<std::uint8_t, 256>>> thirds;
  std::vector<std::uint16_t> free_third;
  for (const std::string& word : words) {
    const auto first = static_cast<std::uint8_t>(word[0]);
    if (word.size() == 1) {
      for (int b = 0; b < 256; ++b) set->starts.Allow(first, static_cast<std::uint8_t>(b));
      continue;
    }
    const auto second = static_cast<std::uint8_t>(word[1]);
    set->starts.Allow(first, second);
    const auto pair = static_cast<std::uint16_t>(first << 8 | second);
    if (word.size() == 2) {
      free_third.push_back(pair);
      continue;
    }
    auto at = std::find_if(thirds.begin(), thirds.end(), [&](const auto& p) { return p.first == pair; });
    if (at == thirds.end()) at = thirds.insert(thirds.end(), {pair, none[0]});
    at->second[static_cast<std::uint8_t>(word[2])] = 1;
  }
  for (const auto& [pair, third] : thirds) {
    // A pair that a shorter string allows whole (a string of its first byte alone, or of the two)
    // allows any third byte.
    if (std::find(free_third.begin(), free_third.end(), pair) != free_third.end()) continue;
    if (std::find(words.begin(), words.end(), std::string(1, static_cast<char>(pair >> 8))) != words.end()) {
      continue;
    }
    if (!set->starts.LimitThird(static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair & 0xFF),
                                third)) {
      break;
    }
  }
  set->starts.Finish();
  word_set = std::move(set);
}

void TREFastMatcher::Impl::DetectByteRun() {
  // The initial state moves on every character of the set to one state, which accepts and behaves as
  // the initial state does; it moves on nothing else. A match then is a whole run of the set's
  // characters, from the first one found. The set must hold one-byte codes only, none of them a lead
  // byte (a lone lead byte at the end of a text reads as one), so that its characters are its bytes.
  // The states built here are kept as any others.
  if (literal || word_set || walks_only || head_used || tail_used || ncls > 256) return;
  if ((flags[static_cast<std::size_t>(initial)] & (kAcc | kTail)) != 0) return;
  const std::int32_t start = initial;
  std::int32_t run = kDead;
  std::vector<std::uint8_t> in_set(static_cast<std::size_t>(ncls), 0);
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(ncls); ++c) {
    const std::int32_t to = NextA(start, c);
    if (to == kDead) continue;
    if (run != kDead && to != run) return;
    run = to;
    in_set[c] = 1;
  }
  if (run == kDead || (flags[static_cast<std::size_t>(run)] & kAcc) == 0) return;
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(ncls); ++c) {
    if (NextA(run, c) != (in_set[c] != 0 ? run : kDead)) return;
  }
  std::vector<std::uint8_t> bytes(256, 0);
  for (int b = 1; b < 256; ++b) {
    if (in_set[cls[static_cast<std::size_t>(b)]] == 0) continue;
    if (IsLeadByte(static_cast<std::uint8_t>(b))) return;
    bytes[static_cast<std::size_t>(b)] = 1;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<std::uint8_t>(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      if (in_set[cls[static_cast<std::size_t>(lead) << 8 | static_cast<std::size_t>(trail)]] != 0) return;
    }
  }
  std::array<std::uint8_t, 256> set{};
  std::copy(bytes.begin(), bytes.end(), set.begin());
  run_scanner = std::make_unique<ByteSetScanner>(set);
  run_bytes = std::move(bytes);
}

void TREFastMatcher::Impl::AddClosure(std::uint64_t* s, int state) {
  if (Has(s, state)) return;
  s[state >> 6] |= std::uint64_t{1} << (state & 63);
  stack.push_back(state);
  while (!stack.empty()) {
    const int x = stack.back();
    stack.pop_back();
    for (std::uint32_t i = eps_begin[static_cast<std::size_t>(x)];
         i < eps_begin[static_cast<std::size_t>(x) + 1]; ++i) {
      const int y = eps[i];
      if (!Has(s, y)) {
        s[y >> 6] |= std::uint64_t{1} << (y & 63);
        stack.push_back(y);
      }
    }
  }
}

void TREFastMatcher::Impl::AddMove(std::uint64_t* s, int target) {
  if (!closure_of.empty()) {
    const std::uint64_t* c = closure_of.data() + static_cast<std::size_t>(target) * words;
    for (std::size_t w = 0; w < words; ++w) s[w] |= c[w];
    return;
  }
  // Without the table the closure is gathered whole and cut to the live states by the caller.
  AddClosure(s, target);
}

std::int32_t TREFastMatcher::Impl::Intern(const std::uint64_t* s, bool keep_empty) {
  bool empty = true;
  for (std::size_t i = 0; i < words && empty; ++i) empty = s[i] == 0;
  if (empty && !keep_empty) return kDead;
  const std::uint64_t h = HashSet(s);
  const std::size_t slot = a_index.Find(
      h, [&](std::int32_t id) { return std::memcmp(SetOf(id), s, words * sizeof(std::uint64_t)) == 0; });
  if (a_index.At(slot) != kDead) return a_index.At(slot);
  const auto id = static_cast<std::int32_t>(flags.size());
  set_words.insert(set_words.end(), s, s + words);
  next.insert(next.end(), static_cast<std::size_t>(ncls), kUnknown);
  escape_of.push_back(kEscapeUnknown);
  std::uint8_t f = Has(s, exit_state) ? kAcc : 0;
  bool covers_init = true;
  bool covers_head = true;
  for (std::size_t w = 0; w < words; ++w) {
    if ((s[w] & tail_mask[w]) != 0) f |= kTail;
    covers_init = covers_init && (init_set[w] & ~s[w]) == 0;
    covers_head = covers_head && (head_set[w] & ~s[w]) == 0;
  }
  if (covers_init) f |= kCoversInit;
  if (covers_head) f |= kCoversHead;
  flags.push_back(f);
  a_index.Put(slot, id, [&](std::int32_t other) { return HashSet(SetOf(other)); });
  return id;
}

std::int32_t TREFastMatcher::Impl::StepA(std::int32_t a, std::uint32_t c) {
  const std::size_t at = static_cast<std::size_t>(a) * static_cast<std::size_t>(ncls) + c;
  if (next[at] != kUnknown) return next[at];
  // Class 0 holds the codes that no label holds.
  if (c == 0) return next[at] = kDead;
  std::fill(tmp.begin(), tmp.end(), 0);
  const TREChar code = rep[c];
  const std::uint64_t* s = SetOf(a);
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = s[w]; bits != 0; bits &= bits - 1) {
      const int i = static_cast<int>(w * 64) + __builtin_ctzll(bits);
      for (std::uint32_t r = range_begin[static_cast<std::size_t>(i)];
           r < range_begin[static_cast<std::size_t>(i) + 1]; ++r) {
        if (ranges[r].lo <= code && code <= ranges[r].hi) AddMove(tmp.data(), ranges[r].target);
      }
    }
  }
  for (std::size_t w = 0; w < words; ++w) tmp[w] &= live_mask[w];
  const std::int32_t target = PackA(Intern(tmp.data()));
  next[at] = target;
  if (bits_possible && !bits_on && next.size() * sizeof(std::int32_t) >= bits_after) BuildBitMoves();
  return target;
}

void TREFastMatcher::Impl::PrepareBits() {
  bit_of.assign(static_cast<std::size_t>(nfa_states), -1);
  int live = 0;
  for (int i = 0; i < nfa_states; ++i) {
    if ((live_mask[static_cast<std::size_t>(i) >> 6] >> (i & 63) & 1) != 0)
      bit_of[static_cast<std::size_t>(i)] = live++;
  }
  bit_chunks = (live + 7) / 8;
  const std::size_t table_bytes =
      static_cast<std::size_t>(ncls) * static_cast<std::size_t>(bit_chunks) * 256 * sizeof(std::uint64_t);
  bits_possible = live <= 64 && table_bytes <= kBitTableBytes;
}

void TREFastMatcher::Impl::BuildBitMoves() {
  // The move of a byte's value is the union of the moves of its bits, each built from the one with
  // its lowest bit cleared.
  bits_on = true;
  bit_moves.assign(static_cast<std::size_t>(ncls) * static_cast<std::size_t>(bit_chunks) * 256, 0);
  std::vector<std::uint64_t> single(64);
  std::vector<std::uint64_t> set(words);
  for (std::uint32_t c = 1; c < static_cast<std::uint32_t>(ncls); ++c) {
    std::fill(single.begin(), single.end(), 0);
    const TREChar code = rep[c];
    for (int i = 0; i < nfa_states; ++i) {
      const int bit = bit_of[static_cast<std::size_t>(i)];
      if (bit < 0) continue;
      std::fill(set.begin(), set.end(), 0);
      for (std::uint32_t r = range_begin[static_cast<std::size_t>(i)];
           r < range_begin[static_cast<std::size_t>(i) + 1]; ++r) {
        if (ranges[r].lo <= code && code <= ranges[r].hi) AddMove(set.data(), ranges[r].target);
      }
      single[static_cast<std::size_t>(bit)] = SetToBits(set.data());
    }
    std::uint64_t* table =
        bit_moves.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bit_chunks) * 256;
    for (int k = 0; k < bit_chunks; ++k, table += 256) {
      for (int v = 1; v < 256; ++v) {
        table[v] = table[v & (v - 1)] |
                   single[static_cast<std::size_t>(k * 8 + __builtin_ctz(static_cast<unsigned>(v)))];
      }
    }
  }
  std::vector<std::uint64_t> exit_set(words, 0);
  exit_set[static_cast<std::size_t>(exit_state) >> 6] |= std::uint64_t{1} << (exit_state & 63);
  bit_acc = SetToBits(exit_set.data());
  bit_tail = SetToBits(tail_mask.data());
  bit_init = SetToBits(init_set.data());
  bit_head = SetToBits(head_set.data());
}

std::uint64_t TREFastMatcher::Impl::SetToBits(const std::uint64_t* s) const {
  // States that are not live have no bit; a set made by the closures may hold them.
  std::uint64_t to = 0;
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t b = s[w] & live_mask[w]; b != 0; b &= b - 1) {
      to |= std::uint64_t{1} << bit_of[w * 64 + static_cast<std::size_t>(__builtin_ctzll(b))];
    }
  }
  return to;
}

std::int32_t TREFastMatcher::Impl::FromBits(std::uint64_t s) {
  // The caller holds no state of the tables, so the budget may drop them all here.
  if (s == 0) return kDead;
  if (OverBudget(static_cast<std::size_t>(ncls))) Flush();
  std::fill(tmp.begin(), tmp.end(), 0);
  for (int i = 0; i < nfa_states; ++i) {
    const int bit = bit_of[static_cast<std::size_t>(i)];
    if (bit >= 0 && (s >> bit & 1) != 0)
      tmp[static_cast<std::size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63);
  }
  return Intern(tmp.data(), true);
}

std::int32_t TREFastMatcher::Impl::InternMeta(MetaCache& mc, const std::int32_t* g, std::size_t count,
                                              std::uint8_t kind, std::uint8_t matched) {
  const std::uint64_t h = HashMeta(g, count, kind, matched);
  const std::size_t slot = mc.index.Find(h, [&](std::int32_t id) {
    const Meta& m = mc.states[static_cast<std::size_t>(id)];
    return m.group_count == count && m.fresh_kind == kind && m.matched == matched &&
           std::equal(g, g + count, mc.groups.begin() + m.group_begin);
  });
  if (mc.index.At(slot) != kDead) return mc.index.At(slot);
  const auto id = static_cast<std::int32_t>(mc.states.size());
  mc.states.push_back(
      {static_cast<std::uint32_t>(mc.groups.size()), static_cast<std::uint32_t>(count), kind, matched});
  mc.groups.insert(mc.groups.end(), g, g + count);
  mc.next.insert(mc.next.end(), static_cast<std::size_t>(ncls), kMetaUnknown);
  mc.escape_of.push_back(kEscapeUnknown);
  mc.action_of.insert(mc.action_of.end(), static_cast<std::size_t>(ncls), 0);
  mc.index.Put(slot, id, [&](std::int32_t other) {
    const Meta& m = mc.states[static_cast<std::size_t>(other)];
    return HashMeta(mc.groups.data() + m.group_begin, m.group_count, m.fresh_kind, m.matched);
  });
  return id;
}

std::int32_t TREFastMatcher::Impl::StartMeta(MetaCache& mc, bool at_head) {
  std::int32_t& start = mc.start[at_head ? 1 : 0];
  if (start == kDead) {
    const std::int32_t g = at_head ? head_initial : initial;
    start = InternMeta(mc, &g, 1, at_head ? kFreshHead : kFreshPlain, 0);
  }
  return start;
}

std::int32_t TREFastMatcher::Impl::ComputeMeta(MetaCache& mc, std::int32_t& m, std::uint32_t c,
                                               std::uint32_t sep_cls, bool may_flush) {
  if (may_flush) {
    // A step adds at most one state per group and the fresh start, and one list.
    const std::size_t groups_before = mc.states[static_cast<std::size_t>(m)].group_count;
    if (OverBudget((groups_before + 3) * static_cast<std::size_t>(ncls))) m = ReinternMetaAfterFlush(mc, m);
  }
  const Meta from = mc.states[static_cast<std::size_t>(m)];
  const std::vector<std::int32_t> groups(mc.groups.begin() + from.group_begin,
                                         mc.groups.begin() + from.group_begin + from.group_count);
  const bool is_sep = c == sep_cls;
  const bool is_lf = c == lf_cls;
  auto k = static_cast<std::int32_t>(groups.size());
  const std::int32_t fresh_index = from.fresh_kind != kNoFresh ? k - 1 : -1;
  bool matched = from.matched != 0;

  // The earliest group that matches here wins over every later one, which is dropped.
  bool match_event = false;
  for (std::int32_t i = 0; i < k; ++i) {
    const std::int32_t a = groups[static_cast<std::size_t>(i)];
    if (a == kDead) continue;
    const std::uint8_t f = flags[static_cast<std::size_t>(a)];
    if ((f & kAcc) != 0 || ((f & kTail) != 0 && is_sep)) {
      match_event = true;
      matched = true;
      k = i + 1;
      break;
    }
  }

  // Move every group; an NFA state stays only in the earliest group that reaches it.
  std::fill(acc_set.begin(), acc_set.end(), 0);
  new_groups.clear();
  new_src.clear();
  for (std::int32_t i = 0; i < k; ++i) {
    const std::int32_t a = groups[static_cast<std::size_t>(i)];
    const std::int32_t moved = a == kDead ? kDead : NextA(a, c);
    std::int32_t kept = kDead;
    if (moved != kDead) {
      const std::uint64_t* s = SetOf(moved);
      bool any = false;
      bool whole = true;
      for (std::size_t w = 0; w < words; ++w) {
        tmp[w] = s[w] & ~acc_set[w];
        any = any || tmp[w] != 0;
        whole = whole && tmp[w] == s[w];
        acc_set[w] |= tmp[w];
      }
      if (any) kept = whole ? moved : Intern(tmp.data());
    }
    // A matched group stays even when nothing of it is left: its match stands unless an earlier
    // group matches too.
    if (kept != kDead || (matched && i == k - 1)) {
      new_groups.push_back(kept);
      new_src.push_back(i == fresh_index ? -1 : i);
    }
  }
  const std::size_t kept_groups = new_groups.size();

  // Until a group has matched, every character boundary starts a new candidate. The whole initial
  // set is kept as is even when it is empty (a pattern that can match nothing), so that the idle list
  // stays the same list.
  std::uint8_t kind = kNoFresh;
  if (!matched) {
    const bool head = head_used && is_lf;
    const std::int32_t base_id = head ? head_initial : initial;
    const std::uint64_t* base = SetOf(base_id);
    bool any = false;
    bool whole = true;
    for (std::size_t w = 0; w < words; ++w) {
      tmp[w] = base[w] & ~acc_set[w];
      any = any || tmp[w] != 0;
      whole = whole && tmp[w] == base[w];
    }
    if (whole || any) {
      new_groups.push_back(whole ? base_id : Intern(tmp.data()));
      kind = head ? kFreshHead : kFreshPlain;
    }
  }

  const bool definitive = matched && new_groups.size() == 1;
  bool identity = !match_event && !definitive;
  for (std::size_t j = 0; j < kept_groups && identity; ++j)
    identity = new_src[j] == static_cast<std::int32_t>(j);
  const bool start0 = !identity && !match_event && !definitive && kept_groups == 1 && new_src[0] == -1;
  std::int32_t action = 0;
  if (!identity && !start0) {
    action = static_cast<std::int32_t>(mc.actions.size());
    mc.actions.push_back({match_event, definitive, static_cast<std::uint32_t>(mc.action_src.size()),
                          static_cast<std::uint32_t>(new_src.size())});
    mc.action_src.insert(mc.action_src.end(), new_src.begin(), new_src.end());
  }
  const std::int32_t target =
      InternMeta(mc, new_groups.data(), new_groups.size(), kind, static_cast<std::uint8_t>(matched ? 1 : 0));
  const std::int32_t idle = StartMeta(mc, false);
  std::int32_t bits = action != 0 ? kMAction : 0;
  if (start0) bits |= kMStart0;
  if (target == idle) bits |= kMIdle;
  if (!matched && kind == kNoFresh && new_groups.size() == 1 && new_groups[0] != kDead) bits |= kMSingle;
  const std::int32_t entry =
      static_cast<std::int32_t>(static_cast<std::size_t>(target) * static_cast<std::size_t>(ncls)) << kShift |
      bits;
  const std::size_t at = static_cast<std::size_t>(m) * static_cast<std::size_t>(ncls) + c;
  mc.next[at] = entry;
  mc.action_of[at] = action;
  return entry;
}

void TREFastMatcher::Impl::PrepareSkip(MetaCache& mc, std::uint32_t sep_cls) {
  // From the idle list (only a fresh start, not at a line head), a position can be passed over when
  // the group starting there can never match: it then only holds NFA states that a later group would
  // hold to no end. That is so when the initial set neither matches at the position nor moves on its
  // character, and the character is no LF that starts a line head; or when the set it moves to neither
  // matches nor moves on the character after it. Only single states are built here (one per first
  // character class at most), so no list the caller holds is touched.
  mc.pairs.Clear();
  mc.skip_ready = true;
  const std::uint8_t f = flags[static_cast<std::size_t>(initial)];
  const bool skip = (f & kAcc) == 0 && ncls <= 4096;
  // Per class of a first character: kDead when no match can begin with it, the state reached, or
  // kUnknown when any character may follow.
  std::vector<std::int32_t> first(static_cast<std::size_t>(ncls), kUnknown);
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(ncls) && skip; ++c) {
    const bool matches = (f & kTail) != 0 && c == sep_cls;
    const bool head = head_used && c == lf_cls;
    if (matches || head) continue;
    const std::int32_t to = NextA(initial, c);
    const bool ends = to != kDead && (flags[static_cast<std::size_t>(to)] & (kAcc | kTail)) != 0;
    first[c] = ends || ncls > 1024 ? (to == kDead ? kDead : kUnknown) : to;
  }
  // The second bytes that can go on from each state reached, by class: a lead byte goes on when one
  // of its double-byte characters does, or when it stands last as a one-byte code.
  const std::size_t class_words = (static_cast<std::size_t>(ncls) + 63) / 64;
  std::vector<std::uint64_t> trail_classes;
  std::vector<std::int32_t> row_of_state;
  std::vector<std::array<std::uint8_t, 256>> rows;
  // Per state of row_of_state, the classes its states read (class_words words each).
  std::vector<std::uint64_t> alive_of;
  std::vector<std::uint64_t> alive(class_words);
  // Returns the index in rows of the bytes that can go on from state a.
  const auto row_index = [&](std::int32_t a) -> std::size_t {
    for (std::size_t i = 0; i < row_of_state.size(); ++i) {
      if (row_of_state[i] == a) return i;
    }
    if (trail_classes.empty()) {
      trail_classes.assign(256 * class_words, 0);
      for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<std::uint8_t>(lead))) continue;
        for (int trail = 0; trail < 256; ++trail) {
          const std::uint16_t c = cls[static_cast<std::size_t>(lead) << 8 | static_cast<std::size_t>(trail)];
          trail_classes[static_cast<std::size_t>(lead) * class_words + c / 64] |= std::uint64_t{1}
                                                                                  << (c % 64);
        }
      }
    }
    std::fill(alive.begin(), alive.end(), 0);
    const std::uint64_t* s = SetOf(a);
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = s[w]; bits != 0; bits &= bits - 1) {
        const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        for (std::uint32_t r = range_begin[i]; r < range_begin[i + 1]; ++r) {
          // Classes are numbered in the order of their codes, so those within a label are a run.
          auto c = static_cast<std::size_t>(std::lower_bound(rep.begin() + 1, rep.end(), ranges[r].lo) -
                                            rep.begin());
          for (; c < rep.size() && rep[c] <= ranges[r].hi; ++c) alive[c / 64] |= std::uint64_t{1} << (c % 64);
        }
      }
    }
    std::array<std::uint8_t, 256> row{};
    for (int b = 1; b < 256; ++b) {
      const std::uint16_t c = cls[static_cast<std::size_t>(b)];
      bool goes_on = (alive[c / 64] >> (c % 64) & 1) != 0;
      for (std::size_t w = 0; w < class_words && !goes_on && IsLeadByte(static_cast<std::uint8_t>(b)); ++w) {
        goes_on = (alive[w] & trail_classes[static_cast<std::size_t>(b) * class_words + w]) != 0;
      }
      row[static_cast<std::size_t>(b)] = goes_on ? 1 : 0;
    }
    row_of_state.push_back(a);
    rows.push_back(row);
    alive_of.insert(alive_of.end(), alive.begin(), alive.end());
    return rows.size() - 1;
  };
  for (int b0 = 1; b0 < 256; ++b0) {
    const auto first_byte = static_cast<std::uint8_t>(b0);
    if (IsLeadByte(first_byte)) {
      // The pair is the character itself; its set must not be empty.
      for (int b1 = 1; b1 < 256; ++b1) {
        if (first[cls[static_cast<std::size_t>(b0) << 8 | static_cast<std::size_t>(b1)]] != kDead) {
          mc.pairs.Allow(first_byte, static_cast<std::uint8_t>(b1));
        }
      }
      continue;
    }
    const std::int32_t to = first[cls[first_byte]];
    if (to == kDead) continue;
    const std::size_t row = to == kUnknown ? 0 : row_index(to);
    for (int b1 = 1; b1 < 256; ++b1) {
      if (to == kUnknown || rows[row][static_cast<std::size_t>(b1)] != 0) {
        mc.pairs.Allow(first_byte, static_cast<std::uint8_t>(b1));
      }
    }
  }

  // The third byte after a pair, worked out as the second was, while the pairs that need it are few.
  std::vector<std::pair<std::uint16_t, std::array<std::uint8_t, 256>>> thirds;
  for (int b0 = 1; b0 < 256 && thirds.size() <= 2048; ++b0) {
    const auto first_byte = static_cast<std::uint8_t>(b0);
    const bool lead = IsLeadByte(first_byte);
    const std::int32_t s1 = lead ? kUnknown : first[cls[first_byte]];
    if (!lead && s1 < 0) continue;
    for (int b1 = 1; b1 < 256 && thirds.size() <= 2048; ++b1) {
      const auto second_byte = static_cast<std::uint8_t>(b1);
      if (!mc.pairs.Allowed(first_byte, second_byte)) continue;
      std::array<std::uint8_t, 256> third{};
      if (!lead && IsLeadByte(second_byte)) {
        // The second character is the second byte with the third.
        const std::uint64_t* classes_read = alive_of.data() + row_index(s1) * class_words;
        for (int b2 = 1; b2 < 256; ++b2) {
          const std::uint16_t c = cls[static_cast<std::size_t>(b1) << 8 | static_cast<std::size_t>(b2)];
          third[static_cast<std::size_t>(b2)] = (classes_read[c / 64] >> (c % 64) & 1) != 0 ? 1 : 0;
        }
      } else {
        const std::int32_t s2 =
            lead ? first[cls[static_cast<std::size_t>(b0) << 8 | static_cast<std::size_t>(b1)]]
                 : NextA(s1, cls[second_byte]);
        if (s2 == kUnknown || (s2 != kDead && (flags[static_cast<std::size_t>(s2)] & (kAcc | kTail)) != 0)) {
          continue;
        }
        if (s2 != kDead) third = rows[row_index(s2)];
      }
      thirds.emplace_back(static_cast<std::uint16_t>(b0 << 8 | b1), third);
    }
  }
  if (thirds.size() <= 2048) {
    for (const auto& [pair, third] : thirds) {
      if (!mc.pairs.LimitThird(static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair & 0xFF),
                               third)) {
        break;
      }
    }
  }
  mc.pairs.Finish();
}

namespace {

// Returns the first character boundary at or after q (a boundary) that finder finds, or where the
// text's last byte begins (or the end, when that byte is the second of a character). The last byte is
// left to the reader: a lead byte there is a one-byte code. A position found may be the second byte of
// a character whose first byte the finder passed over, and then that character is of no interest
// either; the bytes before it tell (an even run of lead bytes before a character start), looking back
// no further than the last boundary known.
template <typename Finder>
std::size_t FindAtBoundary(const Finder& finder, const std::uint8_t* t, std::size_t q, std::size_t n) {
  const std::size_t limit = n - 1;
  std::size_t bound = q;
  std::size_t from = q;
  while (from < limit) {
    // The last byte itself may be a second byte too.
    const std::size_t r = finder.Find(t, from, limit);
    if (!InCharacter(t, bound, r)) return r;
    bound = from = r + 1;
  }
  return from;
}

}  // namespace

std::size_t TREFastMatcher::Impl::Skip(const MetaCache& mc, const std::uint8_t* t, std::size_t q,
                                       std::size_t n) const {
  return FindAtBoundary(mc.pairs, t, q, n);
}

std::int32_t TREFastMatcher::Impl::MakeEscapes(const std::vector<std::uint8_t>& stays,
                                               std::vector<ByteSetScanner>& out) const {
  // A byte leaves when a character beginning with it can; a lead byte as the text's last byte is never
  // scanned for.
  std::array<std::uint8_t, 256> leaves{};
  int cost = 0;
  for (int b = 1; b < 256 && cost <= kEscapeCostLimit; ++b) {
    bool left = stays[cls[static_cast<std::size_t>(b)]] == 0;
    if (IsLeadByte(static_cast<std::uint8_t>(b))) {
      left = false;
      for (int trail = 1; trail < 256 && !left; ++trail) {
        left = stays[cls[static_cast<std::size_t>(b) << 8 | static_cast<std::size_t>(trail)]] == 0;
      }
    }
    if (!left) continue;
    leaves[static_cast<std::size_t>(b)] = 1;
    cost += ByteFrequency(static_cast<std::uint8_t>(b));
  }
  if (cost > kEscapeCostLimit) return kEscapeNone;
  out.emplace_back(leaves);
  return static_cast<std::int32_t>(out.size() - 1);
}

std::size_t TREFastMatcher::Impl::EscapeList(MetaCache& mc, std::size_t row, std::uint32_t sep_cls,
                                             const std::uint8_t* t, std::size_t q, std::size_t n) {
  // The list stays on a character that leads back to it with nothing to record. Its whole row is
  // built for that, without a flush: the caller holds the list.
  auto m = static_cast<std::int32_t>(row / static_cast<std::size_t>(ncls));
  if (mc.escape_of[static_cast<std::size_t>(m)] == kEscapeUnknown) {
    std::int32_t found = kEscapeNone;
    if (ncls <= 256) {
      std::vector<std::uint8_t> stays(static_cast<std::size_t>(ncls), 0);
      for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(ncls); ++c) {
        std::int32_t e = mc.next[row + c];
        if (e == kMetaUnknown) e = ComputeMeta(mc, m, c, sep_cls, false);
        stays[c] = static_cast<std::size_t>(e >> kShift) == row && (e & (kMSpecial | kMStart0)) == 0 ? 1 : 0;
      }
      found = MakeEscapes(stays, mc.escapes);
    }
    mc.escape_of[static_cast<std::size_t>(m)] = found;
  }
  const std::int32_t escape = mc.escape_of[static_cast<std::size_t>(m)];
  return escape < 0 ? q : FindAtBoundary(mc.escapes[static_cast<std::size_t>(escape)], t, q, n);
}

std::size_t TREFastMatcher::Impl::EscapeState(std::int32_t a, const std::uint8_t* t, std::size_t q,
                                              std::size_t n) {
  // The same for a single state (a packed entry). CR and LF always leave, so that the walks see every
  // line end, where a line-tail move may match or a line head begin.
  const std::int32_t id = IdOfA(a);
  if (escape_of[static_cast<std::size_t>(id)] == kEscapeUnknown) {
    std::int32_t found = kEscapeNone;
    if (ncls <= 256) {
      std::vector<std::uint8_t> stays(static_cast<std::size_t>(ncls), 0);
      for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(ncls); ++c)
        stays[c] = StepA(id, c) == a ? 1 : 0;
      stays[cr_cls] = 0;
      stays[lf_cls] = 0;
      found = MakeEscapes(stays, escapes);
    }
    escape_of[static_cast<std::size_t>(id)] = found;
  }
  const std::int32_t escape = escape_of[static_cast<std::size_t>(id)];
  return escape < 0 ? q : FindAtBoundary(escapes[static_cast<std::size_t>(escape)], t, q, n);
}

std::size_t TREFastMatcher::Impl::Bytes() const {
  std::size_t bytes = set_words.capacity() * sizeof(std::uint64_t) + next.capacity() * sizeof(std::int32_t) +
                      flags.capacity() + a_index.Bytes() + escape_of.capacity() * sizeof(std::int32_t) +
                      escapes.capacity() * sizeof(ByteSetScanner);
  for (const MetaCache& mc : meta) {
    bytes += mc.states.capacity() * sizeof(Meta) + mc.groups.capacity() * sizeof(std::int32_t) +
             (mc.next.capacity() + mc.action_of.capacity()) * sizeof(std::int32_t) +
             mc.actions.capacity() * sizeof(Action) + mc.action_src.capacity() * sizeof(std::int32_t) +
             mc.index.Bytes() + mc.escape_of.capacity() * sizeof(std::int32_t) +
             mc.escapes.capacity() * sizeof(ByteSetScanner);
  }
  return bytes;
}

bool TREFastMatcher::Impl::OverBudget(std::size_t extra_entries) const {
  // Each table keeps room for the next step below the largest row a packed entry can hold.
  if (next.size() + extra_entries > kMaxEntries) return true;
  for (const MetaCache& mc : meta) {
    if (mc.next.size() + extra_entries > kMaxEntries) return true;
  }
  return Bytes() > budget;
}

void TREFastMatcher::Impl::Flush() {
  ++flushes;
  set_words = {};
  next = {};
  flags = {};
  escape_of = {};
  escapes = {};
  a_index.Clear();
  for (MetaCache& mc : meta) {
    mc.states = {};
    mc.groups = {};
    mc.next = {};
    mc.action_of = {};
    mc.actions = {};
    mc.action_src = {};
    mc.escape_of = {};
    mc.escapes = {};
    mc.index.Clear();
    // Action 0 stands for "nothing happens to the start positions".
    mc.actions.push_back({false, false, 0, 0});
    mc.start[0] = mc.start[1] = kDead;
  }
  // At a line head the walks with and without the line-head transition run as one.
  std::fill(tmp.begin(), tmp.end(), 0);
  AddClosure(tmp.data(), entry_state);
  std::vector<std::uint64_t> head(tmp);
  for (const auto& [from, to] : head_moves) {
    if (Has(tmp.data(), from)) AddClosure(head.data(), to);
  }
  init_set.assign(words, 0);
  head_set.assign(words, 0);
  for (std::size_t w = 0; w < words; ++w) {
    init_set[w] = tmp[w] & live_mask[w];
    head_set[w] = head[w] & live_mask[w];
  }
  initial = Intern(init_set.data(), true);
  head_initial = Intern(head_set.data(), true);
}

std::int32_t TREFastMatcher::Impl::ReinternAfterFlush(std::int32_t a) {
  if (a == kDead) {
    Flush();
    return kDead;
  }
  const std::vector<std::uint64_t> saved(SetOf(a), SetOf(a) + words);
  Flush();
  return Intern(saved.data(), true);
}

std::int32_t TREFastMatcher::Impl::ReinternMetaAfterFlush(MetaCache& mc, std::int32_t m) {
  const Meta from = mc.states[static_cast<std::size_t>(m)];
  std::vector<std::vector<std::uint64_t>> sets;
  for (std::uint32_t i = 0; i < from.group_count; ++i) {
    const std::int32_t a = mc.groups[from.group_begin + i];
    sets.emplace_back(a == kDead ? std::vector<std::uint64_t>()
                                 : std::vector<std::uint64_t>(SetOf(a), SetOf(a) + words));
  }
  Flush();
  std::vector<std::int32_t> groups;
  for (const auto& s : sets) groups.push_back(s.empty() ? kDead : Intern(s.data(), true));
  return InternMeta(mc, groups.data(), groups.size(), from.fresh_kind, from.matched);
}

std::optional<MatchSpan> TREFastMatcher::Impl::LiteralSearch(const std::uint8_t* t, std::size_t n,
                                                             std::size_t pos) const {
  const std::size_t r = literal->Next(std::string_view(reinterpret_cast<const char*>(t), n), pos);
  if (r == std::string_view::npos) return std::nullopt;
  return MatchSpan{r, r + literal->Needle().size()};
}

std::optional<MatchSpan> TREFastMatcher::Impl::ByteRunSearch(const std::uint8_t* t, std::size_t n,
                                                             std::size_t pos) const {
  // The first byte of the set at a character boundary begins the match; the last byte of the text is
  // left to this test by the scan.
  if (pos >= n) return std::nullopt;
  const std::size_t r = FindAtBoundary(*run_scanner, t, pos, n);
  if (r >= n || run_bytes[t[r]] == 0) return std::nullopt;
  std::size_t end = r + 1;
  while (end < n && run_bytes[t[end]] != 0) ++end;
  return MatchSpan{r, end};
}

std::optional<MatchSpan> TREFastMatcher::Impl::WordSetSearch(const std::uint8_t* t, std::size_t n,
                                                             std::size_t pos) const {
  // The first character boundary at which a string is found begins the leftmost match, and the
  // longest string found there ends it.
  const WordSet& set = *word_set;
  std::size_t b = pos;
  while (b < n) {
    const std::size_t r = FindAtBoundary(set.starts, t, b, n);
    if (r >= n) break;
    const std::uint8_t first = t[r];
    // Eight bytes at r, zero past the end of the text, compared with each string's first eight.
    std::uint64_t here = 0;
    if (n - r >= 8) {
      std::memcpy(&here, t + r, 8);
    } else {
      for (std::size_t k = 0; k < n - r; ++k) here |= std::uint64_t{t[r + k]} << (8 * k);
    }
    for (std::size_t i = set.begin_of[first]; i < set.begin_of[first + 1u]; ++i) {
      if ((here & set.head_masks[i]) != set.heads[i]) continue;
      const std::string& word = set.words[i];
      if (word.size() <= n - r &&
          (word.size() <= 8 || std::memcmp(t + r + 8, word.data() + 8, word.size() - 8) == 0)) {
        return MatchSpan{r, r + word.size()};
      }
    }
    b = r + (kLeadTable[first] != 0 && r + 1 < n ? 2 : 1);
  }
  return std::nullopt;
}

std::optional<MatchSpan> TREFastMatcher::Impl::Search(const std::uint8_t* t, std::size_t n, std::size_t pos,
                                                      bool at_head, std::uint8_t sep) {
  if (literal) return LiteralSearch(t, n, pos);
  if (word_set) return WordSetSearch(t, n, pos);
  if (run_scanner) return ByteRunSearch(t, n, pos);
  if (walks_only) return SearchByWalks(t, n, pos, at_head, sep);
  MetaCache& mc = meta[sep == 10 ? 1 : 0];
  const std::uint32_t sep_cls = sep == 10 ? lf_cls : cr_cls;
  if (!mc.skip_ready) PrepareSkip(mc, sep_cls);
  const std::size_t stride = static_cast<std::size_t>(ncls);
  // The list is held as its row in mc.next; lists are numbered by row / stride.
  std::size_t row = static_cast<std::size_t>(StartMeta(mc, at_head)) * stride;
  std::size_t idle_row = static_cast<std::size_t>(StartMeta(mc, false)) * stride;
  std::size_t q = pos;
  std::size_t last_end = 0;
  const std::uint16_t* const classes = cls.data();
  std::size_t* const group_start = starts.data();
  for (;;) {
    if (q >= n) break;
    if (row == idle_row) q = Skip(mc, t, q, n);
    // The common moves: known, nothing to record, to a list that is neither idle nor a single walk.
    // The last byte is left to the step below, which knows that it has no byte after it.
    const std::int32_t* mnext = mc.next.data();
    std::uint32_t loops = 0;
    while (q + 1 < n) {
      const std::uint32_t b = t[q];
      const std::uint32_t two = kLeadTable[b];
      const std::uint32_t c = classes[CodeIndex(b, t[q + 1], two)];
      const std::int32_t e = mnext[row + c];
      if ((e & kMSpecial) != 0) break;
      if ((e & kMStart0) != 0) group_start[0] = q;
      const auto to = static_cast<std::size_t>(e >> kShift);
      q += 1 + two;
      if (to != row) {
        row = to;
        loops = 0;
      } else if (++loops == kLoopsBeforeEscape) {
        // Building the list's escape bytes may grow the table.
        q = EscapeList(mc, row, sep_cls, t, q, n);
        mnext = mc.next.data();
      }
    }
    if (q >= n) break;
    std::size_t len;
    const std::uint32_t c = ReadClass(t, q, n, len);
    std::int32_t e = mc.next[row + c];
    if (e == kMetaUnknown) {
      auto m = static_cast<std::int32_t>(row / stride);
      e = ComputeMeta(mc, m, c, sep_cls);
      row = static_cast<std::size_t>(m) * stride;
      idle_row = static_cast<std::size_t>(StartMeta(mc, false)) * stride;
    }
    if ((e & kMStart0) != 0) group_start[0] = q;
    if ((e & kMAction) != 0) {
      const Action& action = mc.actions[static_cast<std::size_t>(mc.action_of[row + c])];
      if (action.match_event) last_end = q;
      // Sources never lie before their group, so the starts can be moved in place from the front.
      const std::int32_t* const src = mc.action_src.data() + action.src_begin;
      for (std::uint32_t j = 0; j < action.src_count; ++j) {
        group_start[j] = src[j] < 0 ? q : group_start[src[j]];
      }
      if (action.definitive) {
        const Meta& to = mc.states[static_cast<std::size_t>(e >> kShift) / stride];
        const std::int32_t a = mc.groups[to.group_begin];
        return WalkLongest(t, n, sep, q + len, PackA(a), starts[0], last_end);
      }
    }
    row = static_cast<std::size_t>(e >> kShift);
    q += len;
    if ((e & kMSingle) != 0) {
      auto m = static_cast<std::int32_t>(row / stride);
      const std::int32_t a = mc.groups[mc.states[static_cast<std::size_t>(m)].group_begin];
      std::optional<MatchSpan> result;
      if (WalkSingle(mc, t, n, sep, sep_cls, q, PackA(a), starts[0], m, result)) return result;
      row = static_cast<std::size_t>(m) * stride;
      idle_row = static_cast<std::size_t>(StartMeta(mc, false)) * stride;
    }
  }

  // At the end of the text every group stops; a fresh start there that is no line head matches only
  // through a line-tail anchor.
  const Meta& at_end = mc.states[row / stride];
  for (std::uint32_t i = 0; i < at_end.group_count; ++i) {
    const std::int32_t a = mc.groups[at_end.group_begin + i];
    if (a == kDead) continue;
    const bool fresh = at_end.fresh_kind != kNoFresh && i + 1 == at_end.group_count;
    const std::uint8_t f = flags[static_cast<std::size_t>(a)];
    const bool accepting = (f & kAcc) != 0 && !(fresh && at_end.fresh_kind == kFreshPlain);
    if (accepting || (f & kTail) != 0) return MatchSpan{fresh ? n : starts[i], n};
  }
  if (at_end.matched != 0) return MatchSpan{starts[at_end.group_count - 1], last_end};
  return std::nullopt;
}

bool TREFastMatcher::Impl::WalkSingle(MetaCache& mc, const std::uint8_t* t, std::size_t n, std::uint8_t sep,
                                      std::uint32_t sep_cls, std::size_t& q, std::int32_t a,
                                      std::size_t start, std::int32_t& m, std::optional<MatchSpan>& result) {
  // One unmatched group whose set holds the whole initial set: a fresh start would bring nothing of its
  // own, so the list stays this one group for as long as every set reached covers the initial set
  // again, and the search is one walk over the single states. It ends with the result when the group
  // matches or the text ends, or hands back a list in m at q (with the group's start in starts[0]).
  if (bits_on) return WalkSingleBits(mc, t, n, sep, sep_cls, q, ToBits(IdOfA(a)), start, m, result);
  const std::uint32_t head_lf = head_used ? lf_cls : ~std::uint32_t{0};
  std::uint32_t loops = 0;
  for (;;) {
    if (q >= n) {
      result = (a & (kAcc | kTail)) != 0 ? std::optional<MatchSpan>(MatchSpan{start, n}) : std::nullopt;
      return true;
    }
    std::size_t len;
    const std::uint32_t c = ReadClass(t, q, n, len);
    if ((a & (kAcc | kTail)) != 0 && ((a & kAcc) != 0 || c == sep_cls)) {
      result = WalkLongest(t, n, sep, q, a, start, q);
      return true;
    }
    std::int32_t e = next[static_cast<std::size_t>(a >> kShift) + c];
    if (e == kUnknown) {
      if (bits_on) return WalkSingleBits(mc, t, n, sep, sep_cls, q, ToBits(IdOfA(a)), start, m, result);
      std::int32_t id = IdOfA(a);
      if (OverBudget(static_cast<std::size_t>(ncls))) {
        id = ReinternAfterFlush(id);
        a = PackA(id);
      }
      e = StepA(id, c);
    }
    if (e == kDead) {
      m = ListAfterDeath(mc, c);
      q += len;
      return false;
    }
    if ((e & (c == head_lf ? kCoversHead : kCoversInit)) == 0) {
      const std::int32_t g = IdOfA(a);
      m = InternMeta(mc, &g, 1, kNoFresh, 0);
      starts[0] = start;
      return false;
    }
    q += len;
    if (e != a) {
      a = e;
      loops = 0;
    } else if (++loops == kLoopsBeforeEscape) {
      q = EscapeState(a, t, q, n);
    }
  }
}

bool TREFastMatcher::Impl::WalkSingleBits(MetaCache& mc, const std::uint8_t* t, std::size_t n,
                                          std::uint8_t sep, std::uint32_t sep_cls, std::size_t& q,
                                          std::uint64_t s, std::size_t start, std::int32_t& m,
                                          std::optional<MatchSpan>& result) {
  // The same walk over sets held in one word.
  const std::uint32_t head_lf = head_used ? lf_cls : ~std::uint32_t{0};
  for (;;) {
    if (q >= n) {
      result = (s & (bit_acc | bit_tail)) != 0 ? std::optional<MatchSpan>(MatchSpan{start, n}) : std::nullopt;
      return true;
    }
    std::size_t len;
    const std::uint32_t c = ReadClass(t, q, n, len);
    if ((s & bit_acc) != 0 || ((s & bit_tail) != 0 && c == sep_cls)) {
      result = WalkLongestBits(t, n, sep, q, s, start, q);
      return true;
    }
    const std::uint64_t to = StepBits(s, c);
    if (to == 0) {
      m = ListAfterDeath(mc, c);
      q += len;
      return false;
    }
    if (((c == head_lf ? bit_head : bit_init) & ~to) != 0) {
      const std::int32_t g = FromBits(s);
      m = InternMeta(mc, &g, 1, kNoFresh, 0);
      starts[0] = start;
      return false;
    }
    s = to;
    q += len;
  }
}

std::int32_t TREFastMatcher::Impl::ListAfterDeath(MetaCache& mc, std::uint32_t c) {
  // The lone unmatched group died on c: only the fresh start after c is left, which is the idle list,
  // or at a line head the list that starts there.
  return StartMeta(mc, head_used && c == lf_cls);
}

MatchSpan TREFastMatcher::Impl::WalkLongest(const std::uint8_t* t, std::size_t n, std::uint8_t sep,
                                            std::size_t q, std::int32_t a, std::size_t start,
                                            std::size_t last_end) {
  if (a == kDead) return MatchSpan{start, last_end};
  if (bits_on) return WalkLongestBits(t, n, sep, q, ToBits(IdOfA(a)), start, last_end);
  const std::uint16_t* const classes = cls.data();
  std::uint32_t loops = 0;
  for (;;) {
    if ((a & (kAcc | kTail)) != 0 && ((a & kAcc) != 0 || q >= n || t[q] == sep)) last_end = q;
    std::size_t len;
    std::uint32_t c;
    if (q + 1 < n) {
      const std::uint32_t b = t[q];
      const std::uint32_t two = kLeadTable[b];
      c = classes[CodeIndex(b, t[q + 1], two)];
      len = 1 + two;
    } else {
      if (q >= n) break;
      c = ReadClass(t, q, n, len);
    }
    std::int32_t e = next[static_cast<std::size_t>(a >> kShift) + c];
    if (e < 0) {
      if (e == kDead) break;
      if (bits_on) return WalkLongestBits(t, n, sep, q, ToBits(IdOfA(a)), start, last_end);
      std::int32_t id = IdOfA(a);
      if (OverBudget(static_cast<std::size_t>(ncls))) id = ReinternAfterFlush(id);
      e = StepA(id, c);
      if (e == kDead) break;
    }
    q += len;
    if (e != a) {
      a = e;
      loops = 0;
    } else if (++loops == kLoopsBeforeEscape) {
      // The positions passed over are all in state a and none of them a line end.
      q = EscapeState(a, t, q, n);
    }
  }
  return MatchSpan{start, last_end};
}

MatchSpan TREFastMatcher::Impl::WalkLongestBits(const std::uint8_t* t, std::size_t n, std::uint8_t sep,
                                                std::size_t q, std::uint64_t s, std::size_t start,
                                                std::size_t last_end) const {
  const std::uint16_t* const classes = cls.data();
  while (s != 0) {
    if ((s & bit_acc) != 0 || ((s & bit_tail) != 0 && (q >= n || t[q] == sep))) last_end = q;
    std::size_t len;
    std::uint32_t c;
    if (q + 1 < n) {
      const std::uint32_t b = t[q];
      const std::uint32_t two = kLeadTable[b];
      c = classes[CodeIndex(b, t[q + 1], two)];
      len = 1 + two;
    } else {
      if (q >= n) break;
      c = ReadClass(t, q, n, len);
    }
    s = StepBits(s, c);
    q += len;
  }
  return MatchSpan{start, last_end};
}

std::optional<std::size_t> TREFastMatcher::Impl::WalkFrom(const std::uint8_t* t, std::size_t n,
                                                          std::uint8_t sep, std::size_t q, std::int32_t a) {
  std::optional<std::size_t> result;
  while (a != kDead) {
    if ((a & kAcc) != 0 || ((a & kTail) != 0 && (q >= n || t[q] == sep))) result = q;
    if (q >= n) break;
    std::size_t len;
    const std::uint32_t c = ReadClass(t, q, n, len);
    std::int32_t e = next[static_cast<std::size_t>(a >> kShift) + c];
    if (e == kUnknown) {
      std::int32_t id = IdOfA(a);
      if (OverBudget(static_cast<std::size_t>(ncls))) id = ReinternAfterFlush(id);
      e = StepA(id, c);
    }
    a = e;
    q += len;
  }
  return result;
}

std::optional<MatchSpan> TREFastMatcher::Impl::SearchByWalks(const std::uint8_t* t, std::size_t n,
                                                             std::size_t pos, bool at_head,
                                                             std::uint8_t sep) {
  // The walks are made over the states built on demand; a flush between walks renews initial and
  // head_initial, so they are read afresh for every walk.
  if (at_head) {
    if (const auto end = WalkFrom(t, n, sep, pos, PackA(head_initial))) return MatchSpan{pos, *end};
  }
  std::size_t p = pos;
  while (p < n) {
    if (const auto end = WalkFrom(t, n, sep, p, PackA(initial))) return MatchSpan{p, *end};
    if (t[p] == '\n' && head_used) {
      if (const auto end = WalkFrom(t, n, sep, p + 1, PackA(head_initial))) return MatchSpan{p + 1, *end};
    }
    std::size_t len;
    ReadClass(t, p, n, len);
    p += len;
  }
  if ((flags[static_cast<std::size_t>(initial)] & kTail) != 0) return MatchSpan{n, n};
  return std::nullopt;
}

TREFastMatcher::TREFastMatcher(const TRE_NFA& nfa, std::size_t budget, std::size_t bit_walks_after)
    : impl_(std::make_unique<Impl>(nfa, budget, bit_walks_after)) {}

TREFastMatcher::~TREFastMatcher() = default;

bool TREFastMatcher::LineHeadUsed() const { return impl_->head_used; }

bool TREFastMatcher::LineTailUsed() const { return impl_->tail_used; }

std::optional<MatchSpan> TREFastMatcher::Search(std::string_view text, std::size_t pos, bool at_line_head,
                                                unsigned char separator) const {
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  return impl_->Search(t, text.size(), std::min(pos, text.size()), at_line_head, separator);
}

std::optional<MatchSpan> TREFastMatcher::SearchByWalks(std::string_view text, std::size_t pos,
                                                       bool at_line_head, unsigned char separator) const {
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  return impl_->SearchByWalks(t, text.size(), std::min(pos, text.size()), at_line_head, separator);
}

std::size_t TREFastMatcher::StateCount() const { return impl_->flags.size(); }

std::size_t TREFastMatcher::FlushCount() const { return impl_->flushes; }

}  // namespace regex
