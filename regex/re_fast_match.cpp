// TREFastMatcher: chooses the search for a pattern and runs the forward pass over lists of groups.
//
// The stages, one file each: the NFA copy (re_fast_nfa), the classes of codes (re_code_classes), the
// searches without an automaton (re_plain_searches), the single-state automaton and its walks
// (re_single_states), the walks over word sets (re_word_walks), the automaton over lists of candidate
// groups (re_group_lists) with its skip scan (re_skip_scan), and the budget they share (re_state_cache).
// The forward pass here moves the start positions of the groups as the lists' moves say, and hands a
// lone group over to the walks of one candidate.

#include "regex/re_fast_match.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "regex/re_code_classes.h"
#include "regex/re_fast_nfa.h"
#include "regex/re_group_lists.h"
#include "regex/re_plain_searches.h"
#include "regex/re_single_states.h"
#include "regex/re_state_cache.h"
#include "regex/re_word_walks.h"

namespace regex {

struct TREFastMatcher::Impl {
  Impl(const TRE_NFA& source, std::size_t budget_bytes, std::size_t words_after);

  // See TREFastMatcher::Search.
  std::optional<MatchSpan> Search(const std::uint8_t* t, std::size_t n, std::size_t pos, bool at_head,
                                  std::uint8_t sep);
  // The forward pass over the lists of one separator.
  std::optional<MatchSpan> ForwardPass(GroupLists& lists, const std::uint8_t* t, std::size_t n,
                                       std::size_t pos, bool at_head, std::uint8_t sep);
  // Makes the common moves from q in the list at row: known, nothing to record, to a list that is
  // neither idle nor a single walk. Stops before the text's last byte, which has no byte after it.
  void KnownMoves(GroupLists& lists, const std::uint8_t* t, std::size_t n, std::size_t& q, std::size_t& row);
  // Makes the move at q that KnownMoves left, building it if new, and goes on as a single walk where
  // the list reached is one; true with the search's result once it is known.
  bool SpecialMove(GroupLists& lists, const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t& q,
                   std::size_t& row, std::size_t& last_end, std::optional<MatchSpan>& result);
  // Returns the result where the text ends in the list at row.
  std::optional<MatchSpan> AtTextEnd(const GroupLists& lists, std::size_t row, std::size_t n,
                                     std::size_t last_end) const;
  // Walks the lone unmatched group in packed single state a, which covers the initial set, from q:
  // true with the result when the group matches or the text ends, else false with the list to go on
  // with in m at q (the group's start in starts[0]).
  bool WalkCovering(GroupLists& lists, const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t& q,
                    std::int32_t a, std::size_t start, std::int32_t& m, std::optional<MatchSpan>& result);
  // Returns the longest match from q of the group at packed single state a that began at start, or
  // last_end when there is none longer.
  MatchSpan Longest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q, std::int32_t a,
                    std::size_t start, std::size_t last_end);

  // The pattern and its classes.
  FastNfa nfa;
  CodeClasses classes;
  // The searches without an automaton, each set only when the pattern allows it.
  std::unique_ptr<LiteralFinder> literal;
  std::unique_ptr<StringSet> strings;
  // True when one step of the forward pass could add more entries than a packed row can address; such
  // a pattern is searched by single walks, which add one state at a time.
  bool walks_only;
  // The states built on demand and their budget.
  StateBudget budget;
  SingleStates single;
  WordWalks words;
  GroupLists cr_lists;
  GroupLists lf_lists;
  // Set when the pattern matches runs of one set of bytes.
  std::unique_ptr<ByteRun> run;
  // The start position of every group of the current list.
  std::vector<std::size_t> starts;
};

TREFastMatcher::Impl::Impl(const TRE_NFA& source, std::size_t budget_bytes, std::size_t words_after)
    : nfa(source),
      classes(nfa),
      literal(LiteralOf(source)),
      strings(literal ? nullptr : StringSetOf(source)),
      walks_only((static_cast<std::size_t>(nfa.states) + 4) * static_cast<std::size_t>(classes.count) >
                 kMaxEntries / 4),
      budget(budget_bytes),
      single(nfa, classes, budget, words_after, WordWalks::Fit(nfa, classes)),
      words(nfa, classes, single, budget),
      cr_lists(nfa, classes, single, budget, 13),
      lf_lists(nfa, classes, single, budget, 10),
      starts(static_cast<std::size_t>(nfa.states) + 2, 0) {
  if (!literal && !strings && !walks_only) run = ByteRunOf(nfa, classes, single);
}

std::optional<MatchSpan> TREFastMatcher::Impl::Search(const std::uint8_t* t, std::size_t n, std::size_t pos,
                                                      bool at_head, std::uint8_t sep) {
  if (literal) {
    const std::size_t r = literal->Next(std::string_view(reinterpret_cast<const char*>(t), n), pos);
    if (r == std::string_view::npos) return std::nullopt;
    return MatchSpan{r, r + literal->Needle().size()};
  }
  if (strings) return strings->Search(t, n, pos);
  if (run) return run->Search(t, n, pos);
  if (walks_only) return single.SearchByWalks(t, n, pos, at_head, sep);
  return ForwardPass(sep == 10 ? lf_lists : cr_lists, t, n, pos, at_head, sep);
}

std::optional<MatchSpan> TREFastMatcher::Impl::ForwardPass(GroupLists& lists, const std::uint8_t* t,
                                                           std::size_t n, std::size_t pos, bool at_head,
                                                           std::uint8_t sep) {
  // The list is held as its row in lists.next; lists are numbered by row / stride.
  const std::size_t stride = static_cast<std::size_t>(classes.count);
  std::size_t row = static_cast<std::size_t>(lists.Start(at_head)) * stride;
  std::size_t q = pos;
  std::size_t last_end = 0;
  while (q < n) {
    if (row == static_cast<std::size_t>(lists.Start(false)) * stride) q = lists.Skip(t, q, n);
    KnownMoves(lists, t, n, q, row);
    if (q >= n) break;
    std::optional<MatchSpan> result;
    if (SpecialMove(lists, t, n, sep, q, row, last_end, result)) return result;
  }
  return AtTextEnd(lists, row, n, last_end);
}

void TREFastMatcher::Impl::KnownMoves(GroupLists& lists, const std::uint8_t* t, std::size_t n, std::size_t& q,
                                      std::size_t& row) {
  const std::int32_t* next = lists.next.data();
  std::size_t* const group_start = starts.data();
  std::size_t p = q;
  std::size_t at = row;
  std::uint32_t loops = 0;
  while (p + 1 < n) {
    std::size_t len;
    const std::int32_t e = next[at + classes.ReadInside(t, p, len)];
    if ((e & kListSpecial) != 0) break;
    if ((e & kListStart0) != 0) group_start[0] = p;
    const auto to = static_cast<std::size_t>(e >> kShift);
    p += len;
    if (to != at) {
      at = to;
      loops = 0;
    } else if (++loops == kLoopsBeforeEscape) {
      // Building the list's escape bytes may grow the table.
      p = lists.Escape(at, t, p, n);
      next = lists.next.data();
    }
  }
  q = p;
  row = at;
}

bool TREFastMatcher::Impl::SpecialMove(GroupLists& lists, const std::uint8_t* t, std::size_t n,
                                       std::uint8_t sep, std::size_t& q, std::size_t& row,
                                       std::size_t& last_end, std::optional<MatchSpan>& result) {
  const std::size_t stride = static_cast<std::size_t>(classes.count);
  std::size_t len;
  const std::uint32_t c = classes.Read(t, q, n, len);
  std::int32_t e = lists.next[row + c];
  if (e == kListUnknown) {
    auto m = static_cast<std::int32_t>(row / stride);
    e = lists.Compute(m, c);
    row = static_cast<std::size_t>(m) * stride;
  }
  if ((e & kListStart0) != 0) starts[0] = q;
  if ((e & kListAction) != 0) {
    const ListAction& action = lists.actions[static_cast<std::size_t>(lists.action_of[row + c])];
    if (action.match_event) last_end = q;
    // Sources never lie before their group, so the starts can be moved in place from the front.
    const std::int32_t* const src = lists.action_src.data() + action.src_begin;
    for (std::uint32_t j = 0; j < action.src_count; ++j)
      starts[j] = src[j] < 0 ? q : starts[static_cast<std::size_t>(src[j])];
    if (action.definitive) {
      const GroupList& to = lists.states[static_cast<std::size_t>(e >> kShift) / stride];
      result = Longest(t, n, sep, q + len, single.Pack(lists.groups[to.group_begin]), starts[0], last_end);
      return true;
    }
  }
  row = static_cast<std::size_t>(e >> kShift);
  q += len;
  if ((e & kListSingle) == 0) return false;
  auto m = static_cast<std::int32_t>(row / stride);
  const std::int32_t a = lists.groups[lists.states[static_cast<std::size_t>(m)].group_begin];
  if (WalkCovering(lists, t, n, sep, q, single.Pack(a), starts[0], m, result)) return true;
  row = static_cast<std::size_t>(m) * stride;
  return false;
}

std::optional<MatchSpan> TREFastMatcher::Impl::AtTextEnd(const GroupLists& lists, std::size_t row,
                                                         std::size_t n, std::size_t last_end) const {
  // At the end of the text every group stops; a fresh start there that is no line head matches only
  // through a line-tail anchor.
  const GroupList& at_end = lists.states[row / static_cast<std::size_t>(classes.count)];
  for (std::uint32_t i = 0; i < at_end.group_count; ++i) {
    const std::int32_t a = lists.groups[at_end.group_begin + i];
    if (a == kDead) continue;
    const bool fresh = at_end.fresh_kind != kNoFresh && i + 1 == at_end.group_count;
    const std::uint8_t f = single.Flags(a);
    const bool accepting = (f & kAcc) != 0 && !(fresh && at_end.fresh_kind == kFreshPlain);
    if (accepting || (f & kTail) != 0) return MatchSpan{fresh ? n : starts[i], n};
  }
  if (at_end.matched != 0) return MatchSpan{starts[at_end.group_count - 1], last_end};
  return std::nullopt;
}

bool TREFastMatcher::Impl::WalkCovering(GroupLists& lists, const std::uint8_t* t, std::size_t n,
                                        std::uint8_t sep, std::size_t& q, std::int32_t a, std::size_t start,
                                        std::int32_t& m, std::optional<MatchSpan>& result) {
  std::uint32_t c = 0;
  std::uint64_t s = 0;
  CoverStop stop = CoverStop::kWords;
  if (!single.WordsOn()) stop = single.WalkCovering(t, n, lists.sep_cls, q, a, c);
  const bool on_words = stop == CoverStop::kWords;
  if (on_words) {
    s = words.ToBits(single.SetOf(single.IdOf(a)));
    stop = words.WalkCovering(t, n, lists.sep_cls, q, s, c);
  }
  switch (stop) {
    case CoverStop::kEndMatch:
      result = MatchSpan{start, n};
      return true;
    case CoverStop::kEndNoMatch:
      result.reset();
      return true;
    case CoverStop::kAccepts:
      result = on_words ? MatchSpan{start, words.WalkLongest(t, n, sep, q, s, q)}
                        : Longest(t, n, sep, q, a, start, q);
      return true;
    case CoverStop::kDied:
      m = lists.AfterDeath(c);
      return false;
    default:
      break;
  }
  // The group no longer covers the initial set: it becomes a list of its own again.
  const std::int32_t g = on_words ? words.FromBits(s) : single.IdOf(a);
  m = lists.Intern(&g, 1, kNoFresh, 0);
  starts[0] = start;
  return false;
}

MatchSpan TREFastMatcher::Impl::Longest(const std::uint8_t* t, std::size_t n, std::uint8_t sep, std::size_t q,
                                        std::int32_t a, std::size_t start, std::size_t last_end) {
  if (a == kDead) return MatchSpan{start, last_end};
  if (!single.WordsOn() && single.WalkLongest(t, n, sep, q, a, last_end)) return MatchSpan{start, last_end};
  return MatchSpan{start,
                   words.WalkLongest(t, n, sep, q, words.ToBits(single.SetOf(single.IdOf(a))), last_end)};
}

TREFastMatcher::TREFastMatcher(const TRE_NFA& nfa, std::size_t budget, std::size_t bit_walks_after)
    : impl_(std::make_unique<Impl>(nfa, budget, bit_walks_after)) {}

TREFastMatcher::~TREFastMatcher() = default;

bool TREFastMatcher::LineHeadUsed() const { return impl_->nfa.head_used; }

bool TREFastMatcher::LineTailUsed() const { return impl_->nfa.tail_used; }

std::optional<MatchSpan> TREFastMatcher::Search(std::string_view text, std::size_t pos, bool at_line_head,
                                                unsigned char separator) const {
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  return impl_->Search(t, text.size(), std::min(pos, text.size()), at_line_head, separator);
}

std::optional<MatchSpan> TREFastMatcher::SearchByWalks(std::string_view text, std::size_t pos,
                                                       bool at_line_head, unsigned char separator) const {
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  return impl_->single.SearchByWalks(t, text.size(), std::min(pos, text.size()), at_line_head, separator);
}

bool TREFastMatcher::SearchesMany() const { return impl_->literal || impl_->strings || impl_->run; }

bool TREFastMatcher::SearchManyEndsAtZero() const { return impl_->run != nullptr; }

std::size_t TREFastMatcher::SearchMany(std::string_view text, std::size_t pos, MatchSpan* spans,
                                       std::size_t capacity) const {
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  if (impl_->run) return impl_->run->SearchMany(t, n, std::min(pos, n), spans, capacity);
  std::size_t count = 0;
  while (count < capacity) {
    const std::optional<MatchSpan> found = impl_->Search(t, n, std::min(pos, n), true, 10);
    if (!found) break;
    spans[count++] = *found;
    pos = found->end;
  }
  return count;
}

std::optional<std::size_t> TREFastMatcher::CountMany(std::string_view text) const {
  if (!impl_->run) return std::nullopt;
  return impl_->run->CountMany(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0);
}

std::size_t TREFastMatcher::StateCount() const { return impl_->single.Count(); }

std::size_t TREFastMatcher::FlushCount() const { return impl_->budget.Flushes(); }

}  // namespace regex
