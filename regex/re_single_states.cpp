// SingleStates: interning sets, building moves, escape bytes, and the walks of one candidate group.
#include "regex/re_single_states.h"

#include <algorithm>
#include <cstring>

namespace regex {

SingleStates::SingleStates(const FastNfa& nfa, const CodeClasses& classes, StateBudget& budget,
                           std::size_t words_after, bool words_possible)
    : nfa_(nfa),
      classes_(classes),
      budget_(budget),
      count_(classes.count),
      words_after_(words_after),
      words_possible_(words_possible),
      tmp_(nfa.words, 0) {
  budget_.Register(this);
  // Drop also does the first set-up: it interns the two initial sets, so both have rows before a
  // walk starts.
  Drop();
}

std::uint64_t SingleStates::HashSet(const std::uint64_t* s) const {
  std::uint64_t h = nfa_.words;
  for (std::size_t i = 0; i < nfa_.words; ++i) h = Mix(h, s[i]);
  return Avalanche(h);
}

std::int32_t SingleStates::Intern(const std::uint64_t* s, bool keep_empty) {
  const std::size_t words = nfa_.words;
  bool empty = true;
  for (std::size_t i = 0; i < words && empty; ++i) empty = s[i] == 0;
  if (empty && !keep_empty) return kDead;
  // The slot stays good until Put below, as nothing in between changes the index.
  const std::size_t slot = index_.Find(HashSet(s), [&](std::int32_t id) {
    return std::memcmp(SetOf(id), s, words * sizeof(std::uint64_t)) == 0;
  });
  if (index_.At(slot) != kDead) return index_.At(slot);
  // The number is taken before any array grows; the set, row, escape entry and flags appended
  // below must stay in step, since each is found by this number.
  const auto id = static_cast<std::int32_t>(flags_.size());
  // s must not point into set_words_, because a vector cannot insert a range of its own; hence
  // Step passes tmp_ and ReinternAfterFlush a copy.
  set_words_.insert(set_words_.end(), s, s + words);
  next_.insert(next_.end(), static_cast<std::size_t>(count_), kUnknown);
  escapes_.AddState();
  std::uint8_t f = FastNfa::Has(s, nfa_.exit_state) ? kAcc : 0;
  bool covers_init = true;
  bool covers_head = true;
  for (std::size_t w = 0; w < words; ++w) {
    if ((s[w] & nfa_.tail_mask[w]) != 0) f |= kTail;
    // A bit left over is an initial state that s lacks: with 0110 initial, s = 0111 leaves 0000
    // and covers it, while s = 0101 leaves 0010 and does not.
    covers_init = covers_init && (init_set_[w] & ~s[w]) == 0;
    covers_head = covers_head && (head_set_[w] & ~s[w]) == 0;
  }
  if (covers_init) f |= kCoversInit;
  if (covers_head) f |= kCoversHead;
  flags_.push_back(f);
  // Put may double the index and rehash every state, the new one included, so its set must already
  // be stored.
  index_.Put(slot, id, [&](std::int32_t other) { return HashSet(SetOf(other)); });
  return id;
}

// Does not check the budget and so never renumbers a state. Build does the check first.
std::int32_t SingleStates::Step(std::int32_t a, std::uint32_t c) {
  const std::size_t at = static_cast<std::size_t>(a) * static_cast<std::size_t>(count_) + c;
  if (next_[at] != kUnknown) return next_[at];
  // Class 0 holds the codes that no label holds.
  if (c == 0) return next_[at] = kDead;
  std::fill(tmp_.begin(), tmp_.end(), 0);
  const TREChar code = classes_.rep[c];
  const std::uint64_t* s = SetOf(a);
  for (std::size_t w = 0; w < nfa_.words; ++w) {
    for (std::uint64_t bits = s[w]; bits != 0; bits &= bits - 1) {
      nfa_.AddMovesOf(static_cast<int>(w * 64) + __builtin_ctzll(bits), code, tmp_.data());
    }
  }
  // Masking before interning lets sets that differ only in the masked bits share one state, and a
  // set with nothing else become kDead.
  for (std::size_t w = 0; w < nfa_.words; ++w) tmp_[w] &= nfa_.live_mask[w];
  const std::int32_t target = Pack(Intern(tmp_.data()));
  // Intern may have grown next_ and moved it, so the entry is written through its index.
  next_[at] = target;
  // Drop leaves words_on_ set, so the switch to word sets outlasts a flush.
  if (words_possible_ && next_.size() * sizeof(std::int32_t) >= words_after_) words_on_ = true;
  return target;
}

std::int32_t SingleStates::Build(std::int32_t& a, std::uint32_t c) {
  std::int32_t id = IdOf(a);
  // One step adds at most one state, hence one row of count_ entries.
  if (budget_.Over(static_cast<std::size_t>(count_))) {
    id = ReinternAfterFlush(id);
    a = Pack(id);
  }
  return Step(id, c);
}

std::size_t SingleStates::Escape(std::int32_t a, const std::uint8_t* t, std::size_t q, std::size_t n) {
  // The state stays on a class that leads back to it. CR and LF always leave, so that the walks see
  // every line end, where a line-tail move may match or a line head begin.
  const std::int32_t id = IdOf(a);
  if (!escapes_.Known(id)) {
    std::optional<std::array<std::uint8_t, 256>> leaving;
    if (count_ <= 256) {
      std::vector<std::uint8_t> stays(static_cast<std::size_t>(count_), 0);
      // Step is used instead of Build because a flush here would renumber id in mid-loop. Entries
      // compare whole, as a state's flags are fixed when it is made.
      for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(count_); ++c)
        stays[c] = Step(id, c) == a ? 1 : 0;
      stays[classes_.cr] = 0;
      stays[classes_.lf] = 0;
      leaving = classes_.BytesLeaving(stays, kEscapeCostLimit);
    }
    // With more than 256 classes this stores nothing, which still marks the state as known, and
    // Jump then returns q.
    escapes_.Set(id, leaving);
  }
  return escapes_.Jump(id, t, q, n);
}

bool SingleStates::WalkLongest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t& q,
                               std::int32_t& a, std::size_t& last_end) {
  std::uint32_t loops = 0;
  for (;;) {
    // Runs before the end test so that a match ending at n counts. A later end overwrites an
    // earlier one, which leaves the longest.
    if ((a & (kAcc | kTail)) != 0 && ((a & kAcc) != 0 || q >= n || t[q] == sep)) last_end = q;
    if (q >= n) return true;
    std::size_t len;
    const std::uint32_t c = classes_.Read(t, q, n, len);
    // The shift yields the row start without a multiplication: with 10 classes, state 3 with flags
    // 5 packs to 30 << 4 | 5 = 485, and 485 >> 4 = 30, so class 4 is entry 34.
    std::int32_t e = next_[static_cast<std::size_t>(a >> kShift) + c];
    if (e < 0) {
      if (e == kDead) return true;
      // q and a are untouched, so the character just read is still to be stepped.
      if (words_on_) return false;
      // Build may renumber a, and Advance must compare e with the new value to see a loop.
      e = Build(a, c);
      if (e == kDead) return true;
    }
    q += len;
    Advance(e, a, loops, t, q, n);
  }
}

CoverStop SingleStates::WalkCovering(const std::uint8_t* t, std::size_t n, std::uint32_t sep_cls,
                                     std::size_t& q, std::int32_t& a, std::uint32_t& c) {
  // A fresh start would bring nothing of its own while the group covers the initial set, so the
  // search stays one walk over single states.
  const std::uint32_t head_lf = nfa_.head_used ? classes_.lf : ~std::uint32_t{0};
  std::uint32_t loops = 0;
  for (;;) {
    if (q >= n) return (a & (kAcc | kTail)) != 0 ? CoverStop::kEndMatch : CoverStop::kEndNoMatch;
    std::size_t len;
    c = classes_.Read(t, q, n, len);
    if ((a & (kAcc | kTail)) != 0 && ((a & kAcc) != 0 || c == sep_cls)) return CoverStop::kAccepts;
    std::int32_t e = next_[static_cast<std::size_t>(a >> kShift) + c];
    if (e == kUnknown) {
      if (words_on_) return CoverStop::kWords;
      e = Build(a, c);
    }
    // Must come before the cover test: kDead is -1, with every bit set, and would pass as
    // covering.
    if (e == kDead) {
      q += len;
      return CoverStop::kDied;
    }
    // After LF the next start is at a line head, so the head set must be covered instead. q stays
    // before the character, whose class is in c.
    if ((e & (c == head_lf ? kCoversHead : kCoversInit)) == 0) return CoverStop::kUncovered;
    q += len;
    Advance(e, a, loops, t, q, n);
  }
}

std::optional<std::size_t> SingleStates::WalkFrom(const std::uint8_t* t, std::size_t n, std::uint8_t sep,
                                                  std::size_t q, std::int32_t a) {
  std::optional<std::size_t> result;
  // This walk does not look at words_on_ and runs until the state dies or the text ends.
  while (a != kDead) {
    if ((a & kAcc) != 0 || ((a & kTail) != 0 && (q >= n || t[q] == sep))) result = q;
    if (q >= n) break;
    std::size_t len;
    const std::uint32_t c = classes_.Read(t, q, n, len);
    std::int32_t e = next_[static_cast<std::size_t>(a >> kShift) + c];
    if (e == kUnknown) e = Build(a, c);
    a = e;
    q += len;
  }
  return result;
}

// Starts are tried from left to right and the first with an end wins, so the match is the leftmost
// and, from there, the longest.
std::optional<MatchSpan> SingleStates::SearchByWalks(const std::uint8_t* t, std::size_t n, std::size_t pos,
                                                     bool at_head, std::uint8_t sep) {
  // A flush between walks renews the initial states, so they are read afresh for every walk.
  if (at_head) {
    if (const auto end = WalkFrom(t, n, sep, pos, Pack(head_initial_))) return MatchSpan{pos, *end};
  }
  std::size_t p = pos;
  while (p < n) {
    if (const auto end = WalkFrom(t, n, sep, p, Pack(initial_))) return MatchSpan{p, *end};
    if (t[p] == '\n' && nfa_.head_used) {
      // p + 1 may equal n; WalkFrom then reads no character but can still report an empty match.
      if (const auto end = WalkFrom(t, n, sep, p + 1, Pack(head_initial_))) return MatchSpan{p + 1, *end};
    }
    std::size_t len;
    classes_.Read(t, p, n, len);
    // Stepping by the length read keeps each start on a character boundary.
    p += len;
  }
  if ((flags_[static_cast<std::size_t>(initial_)] & kTail) != 0) return MatchSpan{n, n};
  return std::nullopt;
}

std::size_t SingleStates::Bytes() const {
  return set_words_.capacity() * sizeof(std::uint64_t) + next_.capacity() * sizeof(std::int32_t) +
         flags_.capacity() + index_.Bytes() + escapes_.Bytes();
}

void SingleStates::Drop() {
  set_words_ = {};
  next_ = {};
  flags_ = {};
  escapes_.Clear();
  index_.Clear();
  // Must precede both Intern calls, which compare against these sets for the cover flags.
  nfa_.InitialSets(init_set_, head_set_);
  // Even an empty initial set gets a state, so Pack(initial_) is a real row and not kDead.
  initial_ = Intern(init_set_.data(), true);
  head_initial_ = Intern(head_set_.data(), true);
}

std::int32_t SingleStates::ReinternAfterFlush(std::int32_t a) {
  if (a == kDead) {
    budget_.Flush();
    return kDead;
  }
  // The flush discards set_words_, so the set is copied out first.
  const std::vector<std::uint64_t> saved(SetOf(a), SetOf(a) + nfa_.words);
  budget_.Flush();
  return Intern(saved.data(), true);
}

}  // namespace regex
