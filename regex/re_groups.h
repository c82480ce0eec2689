// TREGroupMatcher: what the parenthesized groups of a match hold, worked out inside a match that the
// search has already found.
//
// The search itself knows nothing of groups: its automata only tell where a match starts and ends. The
// groups are resolved afterwards, in the span of that match only, so a search that never asks for them
// costs nothing more. Groups are numbered by their opening parenthesis, from 1.
//
// Which text a group holds follows the rule for subpatterns under leftmost-longest matching: with the
// whole match fixed, every subpattern from left to right takes the longest text that still lets the rest
// of the pattern match the rest of the span. An alternation takes its first alternative that can; a
// repetition takes its passes one after the other, each as long as it can, and a group inside it holds
// what it matched in the last pass (a group that took no part in that pass is unset); a repetition over
// an empty span whose operand can match the empty text makes one empty pass.
//
// The resolution runs a Thompson automaton of the pattern forward and backward over the match's
// characters: a concatenation asks where its first operand can end (forward) and where the rest can
// start (backward from the match's end), and takes the last position that both allow. Each subpattern
// that holds no group is passed over, so the cost stays near one pass over the match per group.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "regex/re_char.h"
#include "regex/re_fast_match.h"

namespace regex {

// The spans of a match's groups: index 0 the whole match, index n group n; nullopt for a group that took
// no part in the match.
using TREGroupSpans = std::vector<std::optional<MatchSpan>>;

// The groups of one pattern; made once per pattern, then asked for any number of matches.
class TREGroupMatcher {
 public:
  // Reads pattern (the text the search compiled, in the same syntax); throws ERegExpParser for a pattern
  // that the search's own parser would refuse.
  explicit TREGroupMatcher(std::string_view pattern);
  ~TREGroupMatcher();
  TREGroupMatcher(const TREGroupMatcher&) = delete;
  TREGroupMatcher& operator=(const TREGroupMatcher&) = delete;

  // The number of groups of the pattern.
  std::size_t GroupCount() const;
  // Fills spans (GroupCount() + 1 entries) for the match of text: text is the searched text (no zero
  // byte), match lies in it and is a match of the pattern; at_line_head tells whether match.start begins
  // a line, separator is the byte before which lines end. Throws ERegExpParser(kPatternTooComplex) when the resolution would
  // take far longer than any ordinary match needs (repetitions of short passes over a very long match).
  void Resolve(std::string_view text, MatchSpan match, bool at_line_head, unsigned char separator,
               TREGroupSpans& spans) const;

  // The pattern's tree and automaton; defined and used in re_groups.cpp only.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace regex
