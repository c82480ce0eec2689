// TREFastMatcher: the fast searches of one compiled pattern, giving exactly the matches of the match
// core's straightforward search (one deterministic walk per tried start position), in time linear in
// the text scanned.
//
// It keeps a compact copy of the pattern's NFA and builds deterministic states on demand, only for
// the sets of NFA states that a text actually leads to, over classes of character codes that every
// label of the pattern either holds whole or not at all. A search carries every candidate start
// position in one forward pass: the candidates live in groups ordered by start, an NFA state belongs
// to the earliest group that reaches it (a later group's copy can never win), and a group that
// matches drops every later one. Such lists of groups are deterministic states of their own, also
// built on demand, so a search mostly costs one table lookup per character. A list of one group that
// holds the whole initial set (a pattern that begins with a loop) is walked as that group alone, and
// once the table of single states outgrows the nearer caches, such walks step sets of NFA states held
// in a machine word instead. Before the first character that can begin a match a search skips ahead,
// testing the first three bytes of many positions at once; a walk that stays in one state jumps to
// the next byte that can leave it; a pattern that is one plain string is searched for as a string.
//
// States live within a memory budget; when the budget is spent they are all dropped and built again
// as the search goes on, so no pattern is refused for the number of its states. The built states are
// a cache: searches are const and single-threaded, like the rest of the match core.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "regex/re_nfa.h"

namespace regex {

// A match in a text: byte offsets, end exclusive.
struct MatchSpan {
  // Offset of the first byte of the match.
  std::size_t start = 0;
  // Offset just after the last byte of the match.
  std::size_t end = 0;

  // Equal when both offsets are.
  friend bool operator==(const MatchSpan&, const MatchSpan&) = default;
};

// The largest number of bytes that one pattern's states on demand may take before they are dropped.
inline constexpr std::size_t kLazyDfaBudget = std::size_t{768} << 20;
// The size of the table of single states beyond which walks of one candidate step sets of NFA states
// held in one machine word instead (for patterns with at most 64 NFA states that matter): a table that
// large misses the nearer caches on nearly every character.
inline constexpr std::size_t kBitWalksAfterBytes = std::size_t{256} << 10;

// Searches with one pattern; made from its NFA, which may go once the constructor returns.
class TREFastMatcher {
 public:
  // Copies what the searches need from nfa; budget bounds the bytes of states built on demand, and
  // bit_walks_after is the table size at which walks change to sets held in a word (0: from the start).
  explicit TREFastMatcher(const TRE_NFA& nfa, std::size_t budget = kLazyDfaBudget,
                          std::size_t bit_walks_after = kBitWalksAfterBytes);
  ~TREFastMatcher();
  TREFastMatcher(const TREFastMatcher&) = delete;
  TREFastMatcher& operator=(const TREFastMatcher&) = delete;

  // True when the pattern has a line-head anchor.
  bool LineHeadUsed() const;
  // True when the pattern has a line-tail anchor.
  bool LineTailUsed() const;

  // Returns the leftmost-longest match at or after pos in text (which ends at its size and holds no
  // zero byte); at_line_head tells whether pos begins a line, separator is the byte that ends a line
  // (13 or 10). Same result as the match core's SearchAtLineHead (or SearchSimple) when at_line_head
  // is true and its SearchMidLine when it is false.
  std::optional<MatchSpan> Search(std::string_view text, std::size_t pos, bool at_line_head,
                                  unsigned char separator) const;
  // True when the pattern is searched without an automaton (one plain string, a few plain strings, runs
  // of one set of bytes): its matches are never empty and do not depend on where lines begin or end, and
  // SearchMany finds them.
  bool SearchesMany() const;
  // For a pattern that SearchesMany: writes into spans, in order, the matches from pos on that Search
  // finds one after another, each search resuming where the match before ended, at most capacity of
  // them; returns how many, fewer than capacity only when no more follow. One call for many matches
  // spares each the way through the search's layers. The text holds no zero byte unless
  // SearchManyEndsAtZero.
  std::size_t SearchMany(std::string_view text, std::size_t pos, MatchSpan* spans, std::size_t capacity) const;
  // True when SearchMany takes a text with zero bytes and ends it at the first (the run search finds them
  // as it marks the set's bytes, which spares the text a scan of its own).
  bool SearchManyEndsAtZero() const;
  // Returns how many matches SearchMany finds from 0 on in text (with the same text) where they can be
  // counted without visiting each (the run search), else nullopt.
  std::optional<std::size_t> CountMany(std::string_view text) const;
  // The same search made the straightforward way, one walk per tried start position, over the states
  // built on demand: slow, but it needs no complete automaton.
  std::optional<MatchSpan> SearchByWalks(std::string_view text, std::size_t pos, bool at_line_head,
                                         unsigned char separator) const;

  // The number of deterministic states built on demand and still kept.
  std::size_t StateCount() const;
  // The number of times the budget was spent and every state dropped.
  std::size_t FlushCount() const;

 private:
  struct Impl;
  // The automaton and its states; mutable because searches build states.
  std::unique_ptr<Impl> impl_;
};

}  // namespace regex
