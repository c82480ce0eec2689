// The text as the text replacement sees it, and the walk over its matches.
//
// The replacement searches a file's lines joined with CR LF (see line_text.h): a large file, when no match
// can span a line end, piece by piece (see piece_reader.h), else whole. `find` reports exactly the matches
// that the replacement replaces by walking the same text the same way, so both go through the functions
// here: whether a run goes by pieces, the pieces themselves and their joined text, and the matches in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "batch/line_text.h"
#include "batch/piece_reader.h"
#include "platform/file.h"
#include "regex/regex.h"

namespace batch {

// What is searched for: the regular expression compiled into awk, or, when plain is not empty, the plain
// string plain. The strings must outlive the search.
struct TextSearch {
  const regex::TAWKStr& awk;
  std::string_view plain;
};

// Returns true when no match of a search can span a line end, so that a large file may go piece by piece:
// for a regular expression (use_regexp, compiled into awk) when it cannot match a line break, for a plain
// search when it holds no CR or LF and is not empty.
bool MatchesStayInLines(bool use_regexp, std::string_view search, const regex::TAWKStr& awk);

// Returns true when a file of size bytes is worked on piece by piece, given whether matches stay in lines.
bool GoesByPieces(std::int64_t size, bool matches_stay_in_lines);

// Returns the text that the replacement searches for stored: stored itself when joining leaves it as it is
// (no copy), else its joined copy, made in joined.
std::string_view JoinedText(std::string_view stored, std::string& joined);

// One piece of a file as the replacement searches it.
//
// A UTF-8 file searched through code page 932 (see WalkMatches) is searched as the code page 932 text its
// joined lines convert to, character for character; its stored bytes and both bases stay those of the
// file's own bytes, after a byte-order mark.
struct SearchedPiece {
  std::string_view stored;    // the piece's bytes as read (it ends just after a line end unless it is last)
  std::string_view text;      // the piece's joined text, which is searched
  std::uint64_t stored_base;  // offset of the piece's first byte in the file
  std::uint64_t text_base;    // offset of the piece's text in the joined text of the whole file
  bool last;                  // no piece follows
  bool converted = false;     // stored is UTF-8, and text the code page 932 form of its joined lines
};

// Reads the open file piece by piece (PieceReader, cutting as cuts says) and calls f with each piece and its
// joined text; returns false, with no more calls, when the file holds a zero byte. The views are valid
// during the call only.
bool ForEachSearchedPiece(platform::File& file, const std::function<void(const SearchedPiece&)>& f,
                          PieceCuts cuts = PieceCuts::kSafe);

// Calls found(start, end) for the matches of search in text that the replacement replaces, in order, as
// offsets of text; more_follows as for regex::TAWKStr::ForEachMatch. Returns their number.
regex::MatchCount ForEachMatch(const TextSearch& search, std::string_view text, bool more_follows,
                               const std::function<void(std::size_t, std::size_t)>& found);

// Returns the number of matches ForEachMatch calls found for, without a call per match.
regex::MatchCount CountMatches(const TextSearch& search, std::string_view text, bool more_follows);

// Calls found(start, end) for every occurrence of a plain search in text that the plain replacement
// replaces: left to right, without overlap, never beginning on the second byte of a double-byte character.
// An empty search has none. Returns their number.
regex::MatchCount ForEachPlain(std::string_view text, std::string_view search,
                               const std::function<void(std::size_t, std::size_t)>& found);

// How a walk over a file's matches ended.
enum class WalkEnd {
  kSearched,     // every match was handed out
  kHasZeroByte,  // the file holds a zero byte, which the replacement leaves alone: nothing was handed out
  kNotShiftJis,  // the file is UTF-8 or UTF-16 text, which the replacement leaves alone: nothing was handed
                 // out
  kNotCp932,     // the file is UTF-8 text with a character that code page 932 cannot hold exactly, which the
                 // replacement through code page 932 leaves alone: nothing was handed out
};

// What a walk hands out, in order: each piece, the matches in that piece's text, the piece's end.
class MatchVisitor {
 public:
  virtual ~MatchVisitor() = default;
  // A piece begins; its views are valid until its end.
  virtual void Piece(const SearchedPiece& piece) = 0;
  // The piece ends: its views are still valid, for the last time.
  virtual void EndPiece() {}
  // A match [start, end) of the current piece's text.
  virtual void Match(std::size_t start, std::size_t end) = 0;
  // A match with its groups (offsets of the current piece's text), for a search with groups.
  virtual void MatchWithGroups(const regex::TREGroupSpans& spans) = 0;
};

// Walks the matches of search in stored, a file's whole text held in memory, read as the replacement reads
// a file whole: one piece, its joined text. The caller has found it to be text the replacement works on.
void WalkText(std::string_view stored, const TextSearch& search, MatchVisitor& visitor);

// Walks the matches of search in the open file, read as the replacement reads it: by pieces when
// by_pieces (see GoesByPieces), else whole. A file that the replacement leaves alone hands out nothing when
// known_first is true (by pieces the file is then read through once before the walk); otherwise matches may
// have been handed out before the end tells that the file is left alone. With utf8_through_cp932, UTF-8
// text (with or without a byte-order mark) is searched through code page 932 as the replacement with that
// option replaces it, and a file that does not convert exactly hands out nothing; by pieces the file is
// then always read through once first, and no more than a piece of it is held at a time. Throws
// EReadError when reading fails.
WalkEnd WalkMatches(platform::File& file, const TextSearch& search, bool by_pieces, bool known_first,
                    bool utf8_through_cp932, MatchVisitor& visitor);

// How far CountFileMatches counts.
enum class CountUpTo {
  kAll,    // every match
  kFirst,  // enough to tell whether there is any: the search stops in the first piece that holds a match
};

// WalkMatches (with known_first false) that only counts the matches it would hand out: the same file is
// searched the same way and ends the same, and count is set to the number of matches, or with
// CountUpTo::kFirst to a number that is more than zero exactly when there is any. The count means nothing
// unless the walk ends as WalkEnd::kSearched. Throws EReadError when reading fails.
WalkEnd CountFileMatches(platform::File& file, const TextSearch& search, bool by_pieces,
                         bool utf8_through_cp932, CountUpTo up_to, regex::MatchCount& count);

}  // namespace batch
