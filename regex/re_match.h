// TMatchCORE: leftmost-longest search with the current automaton, aware of double-byte characters and
// of line ends.
//
// A searched text is a byte string of code page 932 that ends at its first zero byte or at its size,
// whichever comes first; nothing behind that end is read. Positions are byte offsets from the text's
// first byte; a match is (start, end) with end exclusive, and an empty match has start == end. A lead
// byte directly before the end is read as a one-byte code, so reading and stepping never pass the end.
//
// Lines begin where a search is told that it starts at a line head and right after every LF byte;
// they end right before a separator character (CR under mcls_CRLF, LF under mcls_LF) and at the end of
// the text. Each search makes one deterministic walk per tried start position over the complete
// automaton (CurrentDFA), with no backtracking and no allocation: it is the straightforward search,
// kept as the reference against which TREFastMatcher is checked, and it builds the complete automaton
// on its first use (ERegExpParser(kPatternTooComplex) when that is beyond the construction's budget).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "regex/re_char.h"
#include "regex/re_dfa.h"
#include "regex/re_regexp.h"

namespace regex {

// Which character ends a line.
enum TMatchCORE_LineSeparator : std::uint8_t {
  mcls_CRLF = 0,  // a line ends before CR
  mcls_LF = 1,    // a line ends before LF
};

// The compiled expression with searching; the searches only read the current automaton.
class TMatchCORE : public TRegularExpression {
 public:
  // A search procedure: the match found from a position of a text, or none.
  using SearchFn = std::optional<MatchSpan> (TMatchCORE::*)(std::string_view text, std::size_t pos) const;

  // Selects the empty pattern; lines end before CR.
  TMatchCORE() = default;

  // Which character ends a line; mcls_CRLF at first.
  TMatchCORE_LineSeparator LineSeparator() const { return line_separator_; }
  // Sets which character ends a line.
  void SetLineSeparator(TMatchCORE_LineSeparator value) { line_separator_ = value; }

  // Returns the state that state's transition on code leads to, or null (also for a null state).
  static const TRE_DFAState* NextState(const TRE_DFAState* state, TREChar code);
  // Returns true when code is the character that ends a line.
  bool IsLineSeparator(TREChar code) const { return code == (line_separator_ == mcls_CRLF ? 13 : 10); }
  // Returns the end of the longest match that starts at pos when the walk begins in state (none for
  // a null state), counting a line-tail transition wherever the walk stands at a line end.
  std::optional<std::size_t> LongestMatch(std::string_view text, std::size_t pos,
                                          const TRE_DFAState* state) const;
  // LongestMatch for a pos that begins a line: the longer of the walks with and without the
  // line-head transition.
  std::optional<std::size_t> LongestMatchAtLineHead(std::string_view text, std::size_t pos,
                                                    const TRE_DFAState* state) const;
  // Returns the leftmost-longest match at or after pos, which does not begin a line.
  std::optional<MatchSpan> SearchMidLine(std::string_view text, std::size_t pos) const;
  // Returns the leftmost-longest match at or after pos, which begins a line.
  std::optional<MatchSpan> SearchAtLineHead(std::string_view text, std::size_t pos) const;
  // Returns the leftmost-longest match at or after pos for an expression without anchors.
  std::optional<MatchSpan> SearchSimple(std::string_view text, std::size_t pos) const;

  // Returns the end of the searched part of text: its first zero byte, or its size.
  static std::size_t TextEnd(std::string_view text);
  // Returns the position after the character at pos (two bytes for a lead byte), never past the end.
  static std::size_t StepChar(std::string_view text, std::size_t pos);

 private:
  // What every walk of one search needs, read once per search.
  struct WalkContext {
    // The initial state of the current automaton.
    const TRE_DFAState* initial;
    // The code of the line-head label.
    TREChar line_head;
    // The code of the line-tail label.
    TREChar line_tail;
    // The character that ends a line.
    TREChar separator;
    // True when the expression has a line-head anchor.
    bool has_line_head;
    // True when the expression has a line-tail anchor.
    bool has_line_tail;
  };

  // Returns the context of the current expression and separator.
  WalkContext Context() const;
  // LongestMatch with the context given.
  static std::optional<std::size_t> Walk(const WalkContext& context, std::string_view text, std::size_t pos,
                                         const TRE_DFAState* state);
  // LongestMatchAtLineHead with the context given.
  static std::optional<std::size_t> WalkAtLineHead(const WalkContext& context, std::string_view text,
                                                   std::size_t pos, const TRE_DFAState* state);

  // Which character ends a line.
  TMatchCORE_LineSeparator line_separator_ = mcls_CRLF;
};

}  // namespace regex
