// TAWKStr: the regular-expression component that front ends use - replacement of every match by a
// template, enumeration of the same matches, and the template's escape syntax.
//
// Matches are found from left to right without overlap: the first search starts at a line head, each
// further one where the previous match ended. After an empty match one character is copied unchanged
// before searching again (a double-byte character, and under mcls_CRLF a CR with the byte after it,
// are never split), and once the searched part of the text is used up no further search is made, so
// "x*" is replaced before every character of a non-empty text but not after the last one. Texts end
// for searching at their first zero byte; the bytes from it on are kept unchanged.
//
// Template syntax: "&" is the matched text, "\&" the character "&", "\\" one backslash, "\n" "\r"
// "\t" "\b" LF CR TAB backspace, "\x" with 1-4 hexadecimal digits or "\" with 1-6 octal digits the
// character of that code, a backslash before any other character that character; a backslash at the
// end of the template is an error. With UseGroups, "\0" to "\9" stand instead for the whole match and the
// text of groups 1 to 9 (empty for a group that took no part in the match; see TREGroupMatcher), and a
// reference to a group that the pattern does not have is an error.
//
// The matches are found by the compiled pattern's TREFastMatcher (mm_Fast, the default), by the match
// core's straightforward search (mm_Reference), or by the same straightforward search over the states
// that TREFastMatcher builds on demand (mm_Walks); all give the same matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "regex/re_groups.h"
#include "regex/re_match.h"

namespace regex {

// A number of matches or replacements. 64 bits: a text of gigabytes holds more than 2^31 of them, and a
// count that wrapped to 0 would read as "nothing replaced".
using MatchCount = std::int64_t;

// Which search finds the matches of TAWKStr.
enum TMatchMethod : std::uint8_t {
  mm_Fast = 0,       // TREFastMatcher: one forward pass, states built on demand
  mm_Reference = 1,  // the match core's one walk per start position over the complete automaton
  mm_Walks = 2,      // one walk per start position over the states built on demand (any pattern size)
};

// The match core with the search procedure chosen per expression and the string operations.
class TAWKStr : public TMatchCORE {
 public:
  // Selects the empty pattern and attaches the fuzzy-character dictionary (its pass stays off).
  TAWKStr();

  // True when patterns are widened with the fuzzy-character dictionary.
  bool UseFuzzyCharDic() const;
  // Turns the fuzzy-character pass on or off and writes RegExp again; throws what that write throws.
  void SetUseFuzzyCharDic(bool value);
  // True when patterns are widened with synonym dictionaries (there are none).
  bool UseSynonymDic() const;
  // Turns the synonym pass on or off and writes RegExp again; throws what that write throws.
  void SetUseSynonymDic(bool value);

  // Which search finds the matches; mm_Fast at first.
  TMatchMethod MatchMethod() const { return match_method_; }
  // Chooses which search finds the matches.
  void SetMatchMethod(TMatchMethod value) { match_method_ = value; }

  // True when templates refer to groups ("\1" the first group's text instead of the code 1); off at
  // first, and searches then cost nothing for groups.
  bool UseGroups() const { return use_groups_; }
  // Turns group references on or off for this and every later pattern; throws what writing RegExp again
  // throws.
  void SetUseGroups(bool value);
  // The number of groups of the current pattern (0 while UseGroups is off).
  std::size_t GroupCount() const { return group_matcher_ ? group_matcher_->GroupCount() : 0; }
  // Throws ERegExpParser when templ is faulty with the current settings, as a replacement would at its
  // first match; a front end checks this before it touches anything.
  void CheckTemplate(std::string_view templ) const;
  // Calls f with the spans of the match and its groups (see TREGroupSpans) for exactly the matches
  // ReplaceAll would replace, in order; returns their number. With UseGroups off only the whole match is
  // given. more_follows is as for ReplaceAllTo.
  MatchCount ForEachMatchWithGroups(std::string_view text, const std::function<void(const TREGroupSpans&)>& f,
                                    bool more_follows = false) const;
  // Returns text with every backslash sequence replaced by the character it denotes; throws
  // ERegExpParser for a backslash at the end, a malformed numeric escape or a lone final lead byte.
  static std::string ExpandEscapes(std::string_view text);
  // Returns templ expanded for one match; throws ERegExpParser for a faulty template.
  static std::string ExpandReplacement(std::string_view templ, std::string_view matched);
  // Returns templ, which refers to groups, expanded for the match whose spans (see TREGroupSpans) lie in
  // text, as the replacement with UseGroups writes it; throws ERegExpParser for a faulty template.
  static std::string ExpandGroupReplacement(std::string_view templ, std::string_view text,
                                            const TREGroupSpans& spans);
  // Replaces every match in text by templ expanded for it and returns their number; text is left
  // unchanged when nothing matches or when the template is faulty (ERegExpParser at the first match).
  MatchCount ReplaceAll(std::string_view templ, std::string& text) const;
  // Appends to out the text with every match replaced by templ expanded for it and returns the number
  // of matches; out is left as it was when nothing matches or the template is faulty.
  MatchCount ReplaceAllInto(std::string_view templ, std::string_view text, std::string& out) const;
  // Passes to sink, piece by piece and in order, the text with every match replaced by templ expanded
  // for it, and returns the number of matches; sink gets nothing when nothing matches, and nothing
  // before a faulty template raises ERegExpParser at the first match. Pieces are gathered in a buffer of
  // bounded size, so the whole new text is never held at once.
  // When more_follows is true, text is one piece of a longer text, cut just after a line end that no
  // match of the pattern can span (see CanMatchLineBreak); a match at its very end belongs to the next
  // piece and is left to it, so the pieces together give exactly the matches of the whole text.
  MatchCount ReplaceAllTo(std::string_view templ, std::string_view text,
                          const std::function<void(std::string_view)>& sink, bool more_follows = false) const;
  // Calls f(start, end) for exactly the matches ReplaceAll would replace, in order; returns their
  // number. more_follows is as for ReplaceAllTo.
  MatchCount ForEachMatch(std::string_view text, const std::function<void(std::size_t, std::size_t)>& f,
                          bool more_follows = false) const;
  // Returns the number of matches ForEachMatch would hand out, without a call per match: a text with
  // many matches is counted as fast as it is searched. more_follows is as for ReplaceAllTo.
  MatchCount CountMatches(std::string_view text, bool more_follows = false) const;
  // Returns the leftmost-longest match at or after pos, which begins a line, with the search
  // procedure chosen for the current expression.
  std::optional<MatchSpan> Search(std::string_view text, std::size_t pos) const;

 protected:
  // Writes the pattern, then chooses SearchAtLineHead for an expression with anchors and SearchSimple
  // for one without; on failure the choice stays and the error passes on.
  void AssignRegExp(std::string_view value) override;

 private:
  // Walks the matches of text as ReplaceAll steps through them, calling on_match for each.
  // more_follows leaves a match at the very end of text to the piece that follows it.
  template <typename OnMatch>
  MatchCount WalkMatches(std::string_view text, OnMatch&& on_match, bool more_follows = false) const;
  // Returns the match at or after pos in text (which holds no zero byte) with the chosen method;
  // at_line_head tells whether pos begins a line.
  std::optional<MatchSpan> Find(std::string_view text, std::size_t pos, bool at_line_head) const;

  // The search from a line head for the current expression.
  SearchFn search_proc_ = &TMatchCORE::SearchSimple;
  // Which search finds the matches.
  TMatchMethod match_method_ = mm_Fast;
  // Returns whether the match at start of searched begins a line, as the walk that found it took it.
  static bool BeginsLine(std::string_view searched, std::size_t start);
  // Resolves the groups of the match start..end of searched (a text up to its first zero byte) into spans.
  void ResolveGroups(std::string_view searched, std::size_t start, std::size_t end,
                     TREGroupSpans& spans) const;
  // True when templates refer to groups.
  bool use_groups_ = false;
  // The groups of the current pattern; set while use_groups_ is on.
  std::unique_ptr<TREGroupMatcher> group_matcher_;
  // Where ReplaceAllTo gathers small pieces before they go to its sink.
  mutable std::string piece_buffer_;
};

}  // namespace regex
