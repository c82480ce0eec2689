// File texts as the text replacement sees them: lines joined with CR LF, and the literal search.
//
// A text is split into lines at CR LF (counted once), at a lone CR and at a lone LF; bytes after the last
// line end form a last line of their own. Joining puts CR LF after every line, the last one included, so
// the rewrite of a file normalises every line end to CR LF and adds one at the end when it is missing; an
// empty text stays empty. A text that joining leaves as it is needs no joining, which IsCrLfText tells
// without copying. All of it works on bytes and never decodes them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "regex/regex.h"

namespace batch {

// Returns the lines of text joined with CR LF after each of them.
std::string JoinCrLf(std::string_view text);
// JoinCrLf into out, whose content it replaces (so that one string's memory serves many texts).
void JoinCrLfInto(std::string_view text, std::string& out);

// Returns true when JoinCrLf(text) would equal text: it is empty, or every line ends with CR LF and
// there is no lone CR or LF.
bool IsCrLfText(std::string_view text);
// IsCrLfText that also tells whether text holds a zero byte, in the same pass over it.
bool IsCrLfText(std::string_view text, bool& zero_byte);

// Finds the occurrences of a plain string that the plain replacement replaces: never one that begins on the
// second byte of a double-byte character. The string's rarest bytes are looked for first.
class PlainFinder {
 public:
  // Prepares the search for search; an empty one is never found.
  explicit PlainFinder(std::string_view search);
  // Returns the first occurrence in text at or after b, which begins a character, or npos.
  std::size_t Next(std::string_view text, std::size_t b) const;

 private:
  // The engine's search for the string, unless it is empty.
  std::optional<regex::LiteralFinder> finder_;
};

// Returns text with every occurrence of search replaced by replacement, left to right and without overlap;
// an occurrence never begins on the second byte of a double-byte character. Sets count to the number of
// replacements. An empty search replaces nothing.
std::string ReplacePlain(std::string_view text, std::string_view search, std::string_view replacement,
                         regex::MatchCount& count);

// ReplacePlain that appends the new text to out and returns the count; when nothing is replaced out is
// left as it was.
regex::MatchCount ReplacePlainInto(std::string_view text, std::string_view search, std::string_view replacement,
                     std::string& out);

// ReplacePlain that passes the new text to sink piece by piece, in order, and returns the count; sink gets
// nothing when nothing is replaced.
regex::MatchCount ReplacePlainTo(std::string_view text, std::string_view search, std::string_view replacement,
                   const std::function<void(std::string_view)>& sink);

// Joins a text that arrives in pieces exactly as JoinCrLf joins it whole (a CR at the end of one piece and
// an LF at the start of the next are one line end), passing the result to a sink in pieces of bounded
// size; the sink gets nothing for an empty text.
class CrLfJoiner {
 public:
  // Passes the joined text to sink.
  explicit CrLfJoiner(std::function<void(std::string_view)> sink);

  // Takes the next piece of the text.
  void Feed(std::string_view piece);
  // Ends the text: puts CR LF after its last line when that is missing and passes on what is left.
  void Finish();

 private:
  // Takes a piece of at most kFlushBytes.
  void FeedSlice(std::string_view piece);

  // Passes on the buffer once it holds this much.
  static constexpr std::size_t kFlushBytes = 1024 * 1024;
  // Runs of joined lines at least this long go to the sink directly.
  static constexpr std::size_t kDirectBytes = 64 * 1024;

  // Receives the joined text.
  std::function<void(std::string_view)> sink_;
  // The joined text not yet passed on.
  std::string buffer_;
  // True when the last byte fed was a CR whose line end is not yet written.
  bool pending_cr_ = false;
  // True when nothing but complete lines has been fed (an empty text included).
  bool at_line_start_ = true;
};

}  // namespace batch
