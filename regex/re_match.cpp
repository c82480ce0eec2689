// The match core: deterministic walks from every start position, leftmost first, longest kept.

#include "regex/re_match.h"

namespace regex {
namespace {

// Returns the code at pos of a text that ends at its first zero byte or its size, and advances pos
// past it; 0 at the end, where pos stays. A lead byte right before the end is a one-byte code.
TREChar ReadCode(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead == 0) return 0;
  if (IsLeadByte(lead) && pos + 1 < text.size() && text[pos + 1] != '\0') {
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    pos += 2;
    return static_cast<TREChar>(lead << 8 | trail);
  }
  pos += 1;
  return lead;
}

// Returns true when pos is the end of the searched part of text.
bool AtEnd(std::string_view text, std::size_t pos) { return pos >= text.size() || text[pos] == '\0'; }

}  // namespace

std::size_t TMatchCORE::TextEnd(std::string_view text) {
  const std::size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text.size() : zero;
}

std::size_t TMatchCORE::StepChar(std::string_view text, std::size_t pos) {
  ReadCode(text, pos);
  return pos;
}

const TRE_DFAState* TMatchCORE::NextState(const TRE_DFAState* state, TREChar code) {
  if (state == nullptr) return nullptr;
  for (const TRE_DFATransition& t : state->Transitions) {
    if (code < t.StartCode) return nullptr;
    if (code <= t.EndCode) return t.Target;
  }
  return nullptr;
}

TMatchCORE::WalkContext TMatchCORE::Context() const {
  const TRE_DFA& dfa = CurrentDFA();
  return {dfa.InitialState(), LineHeadCode(),
          LineTailCode(),     static_cast<TREChar>(line_separator_ == mcls_CRLF ? 13 : 10),
          dfa.LineHeadUsed(), dfa.LineTailUsed()};
}

std::optional<std::size_t> TMatchCORE::Walk(const WalkContext& context, std::string_view text,
                                            std::size_t pos, const TRE_DFAState* state) {
  if (state == nullptr) return std::nullopt;
  std::optional<std::size_t> result;
  for (;;) {
    if (state->Accepting) result = pos;
    std::size_t next = pos;
    const TREChar code = ReadCode(text, next);
    // The line-tail test at every position the walk passes, not only where it stops: "a\r?$" under
    // mcls_CRLF must find "a" in "a", CR, LF although the walk goes on over the CR.
    if (context.has_line_tail && (code == 0 || code == context.separator) &&
        NextState(state, context.line_tail) != nullptr) {
      result = pos;
    }
    if (code == 0) break;
    state = NextState(state, code);
    if (state == nullptr) break;
    pos = next;
  }
  return result;
}

std::optional<std::size_t> TMatchCORE::WalkAtLineHead(const WalkContext& context, std::string_view text,
                                                      std::size_t pos, const TRE_DFAState* state) {
  if (!context.has_line_head) return Walk(context, text, pos, state);
  const std::optional<std::size_t> with_head = Walk(context, text, pos, NextState(state, context.line_head));
  // The walk without the line head is tried as well: "^b|x*" matches the empty text through "x*".
  const std::optional<std::size_t> without_head = Walk(context, text, pos, state);
  if (!with_head) return without_head;
  if (without_head && *without_head >= *with_head) return without_head;
  return with_head;
}

std::optional<std::size_t> TMatchCORE::LongestMatch(std::string_view text, std::size_t pos,
                                                    const TRE_DFAState* state) const {
  return Walk(Context(), text, pos, state);
}

std::optional<std::size_t> TMatchCORE::LongestMatchAtLineHead(std::string_view text, std::size_t pos,
                                                              const TRE_DFAState* state) const {
  return WalkAtLineHead(Context(), text, pos, state);
}

std::optional<MatchSpan> TMatchCORE::SearchMidLine(std::string_view text, std::size_t pos) const {
  const WalkContext context = Context();
  while (!AtEnd(text, pos)) {
    if (const auto end = Walk(context, text, pos, context.initial)) return MatchSpan{pos, *end};
    if (text[pos] == '\n' && context.has_line_head) {
      if (const auto end = WalkAtLineHead(context, text, pos + 1, context.initial))
        return MatchSpan{pos + 1, *end};
    }
    pos = StepChar(text, pos);
  }
  if (context.has_line_tail && NextState(context.initial, context.line_tail) != nullptr)
    return MatchSpan{pos, pos};
  return std::nullopt;
}

std::optional<MatchSpan> TMatchCORE::SearchAtLineHead(std::string_view text, std::size_t pos) const {
  const WalkContext context = Context();
  if (const auto end = WalkAtLineHead(context, text, pos, context.initial)) return MatchSpan{pos, *end};
  return SearchMidLine(text, pos);
}

std::optional<MatchSpan> TMatchCORE::SearchSimple(std::string_view text, std::size_t pos) const {
  const WalkContext context = Context();
  if (AtEnd(text, pos)) {
    if (context.initial->Accepting) return MatchSpan{pos, pos};
    return std::nullopt;
  }
  while (!AtEnd(text, pos)) {
    if (const auto end = Walk(context, text, pos, context.initial)) return MatchSpan{pos, *end};
    pos = StepChar(text, pos);
  }
  return std::nullopt;
}

}  // namespace regex
