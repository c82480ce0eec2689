// The replacement's searched text and the walk over its matches; see searched_text.h.
#include "batch/searched_text.h"

#include "batch/piece_reader.h"
#include "batch/text_kind.h"
#include "batch/whole_file.h"

namespace batch {

namespace {

// Reads the open file through in pieces and returns what the replacement makes of it: kHasZeroByte,
// kNotShiftJis or kSearched; leaves the position at the start.
WalkEnd ScanFile(platform::File& file) {
  TextKindScanner kind;
  PieceReader reader(file);
  for (PieceEnd end = PieceEnd::kMore; end == PieceEnd::kMore;) {
    std::string_view piece;
    end = reader.Next(piece);
    if (end == PieceEnd::kZeroByte) {
      file.Seek(0);
      return WalkEnd::kHasZeroByte;
    }
    kind.Feed(piece);
  }
  file.Seek(0);
  return kind.Kind() == TextKind::kShiftJis ? WalkEnd::kSearched : WalkEnd::kNotShiftJis;
}

// Hands the matches of search in text, one piece of the joined text, to visitor.
void VisitMatches(const TextSearch& search, std::string_view text, bool last, MatchVisitor& visitor) {
  if (search.plain.empty() && search.awk.UseGroups()) {
    search.awk.ForEachMatchWithGroups(
        text, [&visitor](const regex::TREGroupSpans& spans) { visitor.MatchWithGroups(spans); }, !last);
    return;
  }
  ForEachMatch(search, text, !last, [&visitor](std::size_t start, std::size_t end) { visitor.Match(start, end); });
}

}  // namespace

bool MatchesStayInLines(bool use_regexp, std::string_view search, const regex::TAWKStr& awk) {
  if (use_regexp) return !awk.CanMatchLineBreak();
  return !search.empty() && search.find_first_of("\r\n") == std::string_view::npos;
}

bool GoesByPieces(std::int64_t size, bool matches_stay_in_lines) {
  return matches_stay_in_lines && size >= static_cast<std::int64_t>(kPiecewiseBytes);
}

std::string_view JoinedText(std::string_view stored, std::string& joined) {
  // A text whose lines all end with CR LF is searched as it was read: joining would copy it unchanged.
  if (IsCrLfText(stored)) return stored;
  JoinCrLfInto(stored, joined);
  return joined;
}

bool ForEachSearchedPiece(platform::File& file, const std::function<void(const SearchedPiece&)>& f) {
  PieceReader reader(file);
  std::string joined;
  SearchedPiece piece{{}, {}, 0, 0, false};
  while (!piece.last) {
    std::string_view stored;
    const PieceEnd end = reader.Next(stored);
    if (end == PieceEnd::kZeroByte) return false;
    piece.stored_base += piece.stored.size();
    piece.text_base += piece.text.size();
    piece.stored = stored;
    // A piece ends just after a line end, so its lines join as they do in the whole text.
    piece.text = JoinedText(stored, joined);
    piece.last = end == PieceEnd::kLast;
    f(piece);
  }
  return true;
}

regex::MatchCount ForEachMatch(const TextSearch& search, std::string_view text, bool more_follows,
                               const std::function<void(std::size_t, std::size_t)>& found) {
  if (search.plain.empty()) return search.awk.ForEachMatch(text, found, more_follows);
  return ForEachPlain(text, search.plain, found);
}

regex::MatchCount ForEachPlain(std::string_view text, std::string_view search,
                               const std::function<void(std::size_t, std::size_t)>& found) {
  if (search.empty()) return 0;
  regex::MatchCount count = 0;
  // The same occurrences as the replacement's own scan, which restarts after each one.
  const PlainFinder finder(search);
  for (std::size_t r = finder.Next(text, 0); r != std::string_view::npos;
       r = finder.Next(text, r + search.size())) {
    found(r, r + search.size());
    ++count;
  }
  return count;
}

WalkEnd WalkMatches(platform::File& file, const TextSearch& search, bool by_pieces, bool known_first,
                    MatchVisitor& visitor) {
  if (!by_pieces) {
    const FileBytes bytes = ReadWhole(file);
    const std::string_view stored = bytes.View();
    // A UTF-16 text is named as such rather than for the zero bytes it holds, as the replacement does.
    if (DetectTextKind(stored) != TextKind::kShiftJis) return WalkEnd::kNotShiftJis;
    if (stored.find('\0') != std::string_view::npos) return WalkEnd::kHasZeroByte;
    std::string joined;
    const SearchedPiece piece{stored, JoinedText(stored, joined), 0, 0, true};
    visitor.Piece(piece);
    VisitMatches(search, piece.text, true, visitor);
    visitor.EndPiece();
    return WalkEnd::kSearched;
  }
  // A byte-order mark names the file before anything else, as in the replacement.
  char head[3];
  const std::size_t head_size = file.Read(head, sizeof head);
  file.Seek(0);
  if (ByteOrderMarkKind(std::string_view(head, head_size)) != TextKind::kShiftJis) return WalkEnd::kNotShiftJis;
  if (known_first) {
    if (const WalkEnd end = ScanFile(file); end != WalkEnd::kSearched) return end;
  }
  TextKindScanner kind;
  const bool whole = ForEachSearchedPiece(file, [&](const SearchedPiece& piece) {
    if (!known_first) kind.Feed(piece.stored);
    visitor.Piece(piece);
    VisitMatches(search, piece.text, piece.last, visitor);
    visitor.EndPiece();
  });
  if (!whole) return WalkEnd::kHasZeroByte;
  if (!known_first && kind.Kind() != TextKind::kShiftJis) return WalkEnd::kNotShiftJis;
  return WalkEnd::kSearched;
}

}  // namespace batch
