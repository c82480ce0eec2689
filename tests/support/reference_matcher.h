// A reference model of the engine's search and replace-all, for differential tests on small patterns
// and texts. It shares no code with the engine: it parses the pattern itself and evaluates the tree
// directly on sets of text positions, with no automaton.
//
// The model: a match of a tree from start P is any end E reachable by reading the text from P. "^" is
// an anchor only at the very beginning of the pattern's paths (the start of the pattern or of a
// top-level alternative, also inside a leading group or under "?", but not inside "*" or after the
// first copy of "+"), "$" only at their very end; elsewhere they are the characters "^" and "$". The
// anchor "^" holds where P is 0 or follows an LF byte; "$" holds where the text ends or the next byte
// is the separator (CR, or LF with crlf false). "." is every code 1-9, 11-12, 14-0xFCFC; a negated
// class is the complement within that. The search takes the leftmost character boundary with a match
// and the longest match there; replace-all steps as the engine's replacement does. The text ends for
// searching at its first zero byte.
//
// Pattern subset: characters (code page 932 double-byte ones too), escapes \n \r \t and "\" before
// any other character, ".", bracket expressions with ranges and "[^", groups, "|", and one "*", "+" or
// "?" after a primary. Anything else throws std::invalid_argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A match: byte offsets, end exclusive.
struct RefMatch {
  // First byte.
  std::size_t start = 0;
  // Just after the last byte.
  std::size_t end = 0;

  // Equal when both offsets are.
  friend bool operator==(const RefMatch&, const RefMatch&) = default;
};

// What replacing every match gives.
struct RefReplacement {
  // The matches in order.
  std::vector<RefMatch> matches;
  // The text with every match wrapped as open + matched + close.
  std::string text;
};

// Replaces every match of pattern in text by open + matched text + close; crlf chooses CR (true) or
// LF (false) as the character that ends a line.
RefReplacement ReferenceReplaceAll(std::string_view pattern, std::string_view text, bool crlf,
                                   std::string_view open, std::string_view close);

}  // namespace testsupport
