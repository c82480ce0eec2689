// Recognising and searching one plain string, a few plain strings, and runs of one set of bytes.
#include "regex/re_plain_searches.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace regex {
namespace {

// A pattern that spells a few plain strings is searched for as those strings when they are at most
// this many, none longer than kStringSetLongest bytes.
constexpr std::size_t kStringSetMost = 32;
constexpr std::size_t kStringSetLongest = 64;
// The most states visited while collecting the strings.
constexpr std::size_t kStringSetVisits = 4096;

// Appends the bytes of the one code that move reads; false when it reads a range, an anchor or the
// empty label, or when its code would not read back as itself from its bytes at a character boundary
// (so that comparing bytes there is comparing codes).
bool AppendPlainCode(const TRE_NFA& nfa, const TRE_NFATransition& move, std::string& bytes) {
  const TREChar code = move.StartCode;
  if (move.EndCode != code || code == kEmptyLabel || code == nfa.LineHeadCode() ||
      code == nfa.LineTailCode() || code == 0) {
    return false;
  }
  if (code <= 0xFF) {
    if (IsLeadByte(static_cast<unsigned char>(code))) return false;
    bytes += static_cast<char>(code);
    return true;
  }
  if (!IsLeadByte(static_cast<unsigned char>(code >> 8)) || (code & 0xFF) == 0) return false;
  bytes += static_cast<char>(code >> 8);
  bytes += static_cast<char>(code & 0xFF);
  return true;
}

// Collects the strings of every path from the entry to the exit state, through empty moves and moves
// of one code each; nothing when there is another kind of move or the strings are too many or long.
class StringCollector {
 public:
  // Prepares the walk of nfa.
  explicit StringCollector(const TRE_NFA& nfa) : nfa_(nfa) {}

  // Returns the strings, or nothing.
  std::optional<std::vector<std::string>> Collect() {
    Walk(nfa_.EntryState(), 0);
    if (failed_) return std::nullopt;
    return std::move(found_);
  }

 private:
  // Follows the paths from state at depth. A path longer than the longest string allowed, or one
  // through too many states, is given up on, which also ends a loop of empty moves.
  void Walk(int state, std::size_t depth) {
    if (failed_) return;
    if (++visits_ > kStringSetVisits || depth > kStringSetLongest * 2 + 8) {
      failed_ = true;
      return;
    }
    if (state == nfa_.ExitState()) {
      failed_ = bytes_.empty() || found_.size() == kStringSetMost;
      if (!failed_) found_.push_back(bytes_);
      return;
    }
    for (int t = nfa_.FirstTransition(state); t >= 0 && !failed_; t = nfa_.Transition(t).Next) {
      const TRE_NFATransition& move = nfa_.Transition(t);
      if (move.StartCode == kEmptyLabel) {
        Walk(move.Target, depth + 1);
        continue;
      }
      const std::size_t size_before = bytes_.size();
      failed_ = !AppendPlainCode(nfa_, move, bytes_) || bytes_.size() > kStringSetLongest;
      if (!failed_) Walk(move.Target, depth + 1);
      bytes_.resize(size_before);
    }
  }

  // The automaton walked.
  const TRE_NFA& nfa_;
  // The strings of the paths that reached the exit state.
  std::vector<std::string> found_;
  // The string of the path followed.
  std::string bytes_;
  // The number of states visited.
  std::size_t visits_ = 0;
  // True once the pattern is known to be no such set of strings.
  bool failed_ = false;
};

// Fills set->starts: the first two bytes of a string (any second byte after a one-byte string), and
// the third where every string of the pair has one.
void AllowStringStarts(StringSet& set) {
  std::vector<std::pair<std::uint16_t, std::array<std::uint8_t, 256>>> thirds;
  std::vector<std::uint16_t> free_third;
  for (const std::string& word : set.words) {
    const auto first = static_cast<std::uint8_t>(word[0]);
    if (word.size() == 1) {
      for (int b = 0; b < 256; ++b) set.starts.Allow(first, static_cast<std::uint8_t>(b));
      continue;
    }
    const auto second = static_cast<std::uint8_t>(word[1]);
    set.starts.Allow(first, second);
    const auto pair = static_cast<std::uint16_t>(first << 8 | second);
    if (word.size() == 2) {
      free_third.push_back(pair);
      continue;
    }
    auto at = std::find_if(thirds.begin(), thirds.end(), [&](const auto& p) { return p.first == pair; });
    if (at == thirds.end()) at = thirds.insert(thirds.end(), {pair, std::array<std::uint8_t, 256>{}});
    at->second[static_cast<std::uint8_t>(word[2])] = 1;
  }
  for (const auto& [pair, third] : thirds) {
    // A pair that a shorter string allows whole (a string of its first byte alone, or of the two)
    // allows any third byte.
    if (std::find(free_third.begin(), free_third.end(), pair) != free_third.end()) continue;
    const std::string first_alone(1, static_cast<char>(pair >> 8));
    if (std::find(set.words.begin(), set.words.end(), first_alone) != set.words.end()) continue;
    if (!set.starts.LimitThird(static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair & 0xFF),
                               third)) {
      break;
    }
  }
  set.starts.Finish();
}

}  // namespace

std::unique_ptr<LiteralFinder> LiteralOf(const TRE_NFA& nfa) {
  // A chain from the entry to the exit state, one single-code transition per state.
  if (nfa.LineHeadUsed() || nfa.LineTailUsed()) return nullptr;
  std::string bytes;
  int state = nfa.EntryState();
  for (int steps = 0; state != nfa.ExitState(); ++steps) {
    const int t = nfa.FirstTransition(state);
    if (steps > nfa.StateCount() || t < 0 || nfa.Transition(t).Next >= 0) return nullptr;
    if (!AppendPlainCode(nfa, nfa.Transition(t), bytes)) return nullptr;
    state = nfa.Transition(t).Target;
  }
  if (nfa.FirstTransition(nfa.ExitState()) >= 0 || bytes.empty()) return nullptr;
  return std::make_unique<LiteralFinder>(std::move(bytes));
}

std::unique_ptr<StringSet> StringSetOf(const TRE_NFA& nfa) {
  // No loop, no range, no anchor.
  if (nfa.LineHeadUsed() || nfa.LineTailUsed() || nfa.FirstTransition(nfa.ExitState()) >= 0) return nullptr;
  std::optional<std::vector<std::string>> found = StringCollector(nfa).Collect();
  if (!found || found->size() < 2) return nullptr;
  // Longest first within a first byte, so that the first string found at a position is the longest.
  std::sort(found->begin(), found->end(), [](const std::string& a, const std::string& b) {
    if (a[0] != b[0]) return static_cast<std::uint8_t>(a[0]) < static_cast<std::uint8_t>(b[0]);
    return a.size() > b.size();
  });
  found->erase(std::unique(found->begin(), found->end()), found->end());
  auto set = std::make_unique<StringSet>();
  set->words = std::move(*found);
  std::size_t i = 0;
  for (int b = 0; b < 256; ++b) {
    set->begin_of[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(i);
    while (i < set->words.size() && static_cast<std::uint8_t>(set->words[i][0]) == b) ++i;
  }
  set->begin_of[256] = static_cast<std::uint16_t>(set->words.size());
  for (const std::string& word : set->words) {
    std::uint64_t head = 0;
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < word.size() && k < 8; ++k) {
      head |= std::uint64_t{static_cast<std::uint8_t>(word[k])} << (8 * k);
      mask |= std::uint64_t{0xFF} << (8 * k);
    }
    set->heads.push_back(head);
    set->head_masks.push_back(mask);
  }
  AllowStringStarts(*set);
  return set;
}

std::optional<MatchSpan> StringSet::Search(const std::uint8_t* t, std::size_t n, std::size_t pos) const {
  // The first character boundary at which a string is found begins the leftmost match, and the
  // longest string found there ends it.
  std::size_t b = pos;
  while (b < n) {
    const std::size_t r = FindAtBoundary(starts, t, b, n);
    if (r >= n) break;
    const std::uint8_t first = t[r];
    // Eight bytes at r, zero past the end of the text, compared with each string's first eight.
    std::uint64_t here = 0;
    if (n - r >= 8) {
      std::memcpy(&here, t + r, 8);
    } else {
      for (std::size_t k = 0; k < n - r; ++k) here |= std::uint64_t{t[r + k]} << (8 * k);
    }
    for (std::size_t i = begin_of[first]; i < begin_of[first + 1u]; ++i) {
      if ((here & head_masks[i]) != heads[i]) continue;
      const std::string& word = words[i];
      if (word.size() <= n - r &&
          (word.size() <= 8 || std::memcmp(t + r + 8, word.data() + 8, word.size() - 8) == 0)) {
        return MatchSpan{r, r + word.size()};
      }
    }
    b = r + (kLeadTable[first] != 0 && r + 1 < n ? 2 : 1);
  }
  return std::nullopt;
}

namespace {

// Returns the state that the initial state moves to on every class marked in in_set (and on no
// other), when it is one state that accepts and moves exactly as the initial state does; else kDead.
std::int32_t RunState(const CodeClasses& classes, SingleStates& states, std::vector<std::uint8_t>& in_set) {
  const std::int32_t start = states.Initial();
  std::int32_t run = kDead;
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(classes.count); ++c) {
    const std::int32_t to = states.Next(start, c);
    if (to == kDead) continue;
    if (run != kDead && to != run) return kDead;
    run = to;
    in_set[c] = 1;
  }
  if (run == kDead || (states.Flags(run) & kAcc) == 0) return kDead;
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(classes.count); ++c) {
    if (states.Next(run, c) != (in_set[c] != 0 ? run : kDead)) return kDead;
  }
  return run;
}

}  // namespace

std::unique_ptr<ByteRun> ByteRunOf(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states) {
  // A match then is a whole run of the set's characters, from the first one found. The set must hold
  // one-byte codes only, none of them a lead byte (a lone lead byte at the end of a text reads as one),
  // so that its characters are its bytes.
  if (nfa.head_used || nfa.tail_used || classes.count > 256) return nullptr;
  if ((states.Flags(states.Initial()) & (kAcc | kTail)) != 0) return nullptr;
  std::vector<std::uint8_t> in_set(static_cast<std::size_t>(classes.count), 0);
  if (RunState(classes, states, in_set) == kDead) return nullptr;
  auto run = std::make_unique<ByteRun>();
  run->bytes.assign(256, 0);
  for (int b = 1; b < 256; ++b) {
    if (in_set[classes.Of(static_cast<std::size_t>(b))] == 0) continue;
    if (IsLeadByte(static_cast<unsigned char>(b))) return nullptr;
    run->bytes[static_cast<std::size_t>(b)] = 1;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      if (in_set[classes.Of(static_cast<std::size_t>(lead) << 8 | static_cast<std::size_t>(trail))] != 0) {
        return nullptr;
      }
    }
  }
  std::array<std::uint8_t, 256> set{};
  std::copy(run->bytes.begin(), run->bytes.end(), set.begin());
  run->scanner = std::make_unique<ByteSetScanner>(set);
  return run;
}

std::optional<MatchSpan> ByteRun::Search(const std::uint8_t* t, std::size_t n, std::size_t pos) const {
  // The first byte of the set at a character boundary begins the match; the last byte of the text is
  // left to this test by the scan.
  if (pos >= n) return std::nullopt;
  const std::size_t r = FindAtBoundary(*scanner, t, pos, n);
  if (r >= n || bytes[t[r]] == 0) return std::nullopt;
  std::size_t end = r + 1;
  while (end < n && bytes[t[end]] != 0) ++end;
  return MatchSpan{r, end};
}

std::size_t ByteRun::SearchMany(const std::uint8_t* t, std::size_t n, std::size_t pos, MatchSpan* spans,
                                std::size_t capacity) const {
  // Runs are often short and close together (the numbers of a text): rather than a scan per run, the
  // set's bytes of a window are marked in bit masks once, and the first and last bytes of runs are bits
  // of their own, read off one after the other (the k-th run to begin is the k-th to end). A byte of the
  // set is a character of its own (it is no lead byte) unless the byte before it is the lead byte of a
  // character: only where a lead byte precedes a run are the bytes before looked at.
  constexpr std::size_t kWindowWords = 16;
  std::uint64_t masks[kWindowWords];
  std::size_t bound = pos;  // a character boundary at or before the next run
  std::size_t count = 0;
  // Hands out the run [r, end) (a run that begins on the second byte of a character, at its next byte).
  const auto found = [&](std::size_t r, std::size_t end) {
    if (r > bound && kLeadTable[t[r - 1]] != 0 && InCharacter(t, bound, r)) ++r;
    if (r < end) spans[count++] = MatchSpan{r, end};
    bound = end;
  };
  std::size_t p = pos;
  while (count < capacity && p < n) {
    // A window begins where no run is under way: at pos, or at the end of a run.
    const std::size_t window = p;
    std::size_t size = std::min(n - p, kWindowWords * 64);
    if (scanner->Masks(t + window, size, masks)) {
      // The text ends at the zero byte: nothing after it is marked.
      size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(std::memchr(t + window, 0, size)) -
                                      (t + window));
      n = window + size;
      if (size % 64 != 0) masks[size / 64] &= (std::uint64_t{1} << (size % 64)) - 1;
    }
    const std::size_t words = (size + 63) / 64;
    const bool goes_on = window + size < n && bytes[t[window + size]] != 0;
    std::uint64_t carry = 0;  // the last byte of the word before is of the set
    std::size_t open = n;     // the first byte of a run that goes on past the word, else n
    p = window + size;
    for (std::size_t w = 0; w < words && count < capacity; ++w) {
      const std::uint64_t m = masks[w];
      const std::size_t base = window + w * 64;
      std::uint64_t starts = m & ~(m << 1 | carry);
      // Bits past size are 0: a run that reaches them ends there, at the end of the text.
      const bool next_first = w + 1 < words ? (masks[w + 1] & 1) != 0 : goes_on;
      std::uint64_t ends = m & ~(m >> 1 | (next_first ? std::uint64_t{1} << 63 : 0));
      carry = m >> 63;
      if (open < n && ends != 0) {
        found(open, base + static_cast<std::size_t>(__builtin_ctzll(ends)) + 1);
        ends &= ends - 1;
        open = n;
      }
      for (; starts != 0 && count < capacity; starts &= starts - 1) {
        const std::size_t r = base + static_cast<std::size_t>(__builtin_ctzll(starts));
        if (ends == 0) {
          open = r;
          break;
        }
        found(r, base + static_cast<std::size_t>(__builtin_ctzll(ends)) + 1);
        ends &= ends - 1;
      }
      if (count == capacity) p = bound;
    }
    if (open < n && count < capacity) {
      // A run that goes on past the window.
      std::size_t end = window + size;
      while (end < n && bytes[t[end]] != 0) ++end;
      found(open, end);
      p = end;
    }
  }
  return count;
}

std::size_t ByteRun::CountMany(const std::uint8_t* t, std::size_t n, std::size_t pos) const {
  // Every run is a match but one that is a single byte and the second of a character (a run of several
  // that begins so has its match from the byte after). Runs are counted by their first bytes, a word of
  // the masks at a time; only the runs right after a lead-byte value are looked at one by one.
  constexpr std::size_t kWindowWords = 16;
  std::uint64_t masks[kWindowWords];
  std::uint64_t leads[kWindowWords];
  std::size_t count = 0;
  std::uint64_t carry = 0;       // the byte before the word is of the set
  std::uint64_t lead_carry = 0;  // the byte before the word has a lead byte's value
  for (std::size_t window = pos; window < n;) {
    std::size_t size = std::min(n - window, kWindowWords * 64);
    if (scanner->MasksWithLeads(t + window, size, masks, leads)) {
      size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(std::memchr(t + window, 0, size)) -
                                      (t + window));
      n = window + size;
      if (size % 64 != 0) masks[size / 64] &= (std::uint64_t{1} << (size % 64)) - 1;
    }
    const std::size_t words = (size + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t m = masks[w];
      const std::uint64_t starts = m & ~(m << 1 | carry);
      std::uint64_t after_lead = starts & (leads[w] << 1 | lead_carry);
      carry = m >> 63;
      lead_carry = leads[w] >> 63;
      count += static_cast<std::size_t>(__builtin_popcountll(starts));
      for (; after_lead != 0; after_lead &= after_lead - 1) {
        const std::size_t r = window + w * 64 + static_cast<std::size_t>(__builtin_ctzll(after_lead));
        // The runs before are of bytes that end characters, so looking back from pos finds what looking
        // back from the last run's end would.
        if ((r + 1 >= n || bytes[t[r + 1]] == 0) && InCharacter(t, pos, r)) --count;
      }
    }
    window += size;
  }
  return count;
}

}  // namespace regex
