// The replacement's searched text and the walk over its matches; see searched_text.h.
#include "batch/searched_text.h"

#include <optional>
#include <string>
#include <utility>

#include "batch/piece_reader.h"
#include "batch/text_kind.h"
#include "batch/whole_file.h"
#include "platform/codepage.h"

namespace batch {

namespace {

// The UTF-8 byte-order mark, which the conversion to code page 932 leaves out and the replacement keeps.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Returns the bytes of a piece of UTF-8 text without the byte-order mark that may open the file.
std::string_view WithoutMark(std::string_view bytes, std::uint64_t base) {
  return base == 0 && bytes.starts_with(kUtf8Mark) ? bytes.substr(kUtf8Mark.size()) : bytes;
}

// Turns a piece of UTF-8 text into the piece that is searched: stored and text lose the byte-order mark
// (the bases move past it), and text becomes the code page 932 form of the joined lines, made in
// converted. Returns false when the text does not convert exactly. The lines convert as they join, since
// conversion goes character by character and leaves CR and LF as they are.
bool ConvertPiece(SearchedPiece& piece, std::string& converted) {
  const std::size_t mark = piece.stored.size() - WithoutMark(piece.stored, piece.stored_base).size();
  piece.stored.remove_prefix(mark);
  piece.stored_base += mark;
  piece.text.remove_prefix(mark);
  piece.text_base += mark;
  std::optional<std::string> cp932 = platform::Utf8FileToCp932(piece.text);
  if (!cp932) return false;
  converted = std::move(*cp932);
  piece.text = converted;
  piece.converted = true;
  return true;
}

// Reads the open file through in pieces and returns what the replacement makes of it: kHasZeroByte,
// kNotShiftJis, kNotCp932 or kSearched; sets utf8 when the file is UTF-8 text that is searched through code
// page 932 (only with utf8_through_cp932). Leaves the position at the start.
WalkEnd ScanFile(platform::File& file, bool utf8_through_cp932, bool& utf8) {
  TextKindScanner kind;
  // Whether the file is UTF-8 is known only at its end, so each piece is tried as it goes by, until one
  // fails. A line end cuts no UTF-8 character; Shift-JIS text, whose safe cuts are fewer, is only looked at
  // here, and any cut does for that.
  PieceReader reader(file, kPieceBytes, utf8_through_cp932 ? PieceCuts::kLineEnds : PieceCuts::kSafe);
  bool converts = utf8_through_cp932;
  std::uint64_t base = 0;
  for (PieceEnd end = PieceEnd::kMore; end == PieceEnd::kMore;) {
    std::string_view piece;
    end = reader.Next(piece);
    if (end == PieceEnd::kZeroByte) {
      file.Seek(0);
      return WalkEnd::kHasZeroByte;
    }
    kind.Feed(piece);
    if (converts) converts = platform::Utf8FileToCp932(WithoutMark(piece, base)).has_value();
    base += piece.size();
  }
  file.Seek(0);
  utf8 = false;
  const TextKind found = kind.Kind();
  if (found == TextKind::kShiftJis) return WalkEnd::kSearched;
  if (!utf8_through_cp932 || found == TextKind::kUtf16) return WalkEnd::kNotShiftJis;
  if (!converts) return WalkEnd::kNotCp932;
  utf8 = true;
  return WalkEnd::kSearched;
}

// ForEachPlain with found called directly rather than through a std::function.
template <typename Found>
regex::MatchCount ScanPlain(std::string_view text, std::string_view search, const Found& found) {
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

// Hands the matches of search in text, one piece of the joined text, to visitor.
void VisitMatches(const TextSearch& search, std::string_view text, bool last, MatchVisitor& visitor) {
  if (search.plain.empty() && search.awk.UseGroups()) {
    search.awk.ForEachMatchWithGroups(
        text, [&visitor](const regex::TREGroupSpans& spans) { visitor.MatchWithGroups(spans); }, !last);
    return;
  }
  ForEachMatch(search, text, !last,
               [&visitor](std::size_t start, std::size_t end) { visitor.Match(start, end); });
}

// Reads the open file as WalkMatches describes and calls searched with each piece to search, in order;
// returns how the walk ended. The file's pieces, their text and whether the file is searched at all are
// decided here alone, so that a walk that hands out the matches and one that only counts them agree.
WalkEnd WalkPieces(platform::File& file, bool by_pieces, bool known_first, bool utf8_through_cp932,
                   const std::function<void(const SearchedPiece&)>& searched) {
  std::string converted;
  if (!by_pieces) {
    const FileBytes bytes = ReadWhole(file);
    const std::string_view stored = bytes.View();
    const TextKind kind = DetectTextKind(stored);
    const bool through_cp932 = kind != TextKind::kShiftJis;
    // A UTF-16 text is named as such rather than for the zero bytes it holds, as the replacement does.
    if (through_cp932 && (!utf8_through_cp932 || kind == TextKind::kUtf16)) return WalkEnd::kNotShiftJis;
    std::string joined;
    SearchedPiece piece{stored, {}, 0, 0, true};
    // The replacement converts a UTF-8 file before it looks for a zero byte.
    if (through_cp932) {
      piece.text = JoinedText(stored, joined);
      if (!ConvertPiece(piece, converted)) return WalkEnd::kNotCp932;
    }
    if (stored.find('\0') != std::string_view::npos) return WalkEnd::kHasZeroByte;
    if (!through_cp932) piece.text = JoinedText(stored, joined);
    searched(piece);
    return WalkEnd::kSearched;
  }
  // A byte-order mark names the file before anything else, as in the replacement.
  char head[3];
  const std::size_t head_size = file.Read(head, sizeof head);
  file.Seek(0);
  const TextKind marked = ByteOrderMarkKind(std::string_view(head, head_size));
  if (marked == TextKind::kUtf16 || (marked == TextKind::kUtf8Bom && !utf8_through_cp932)) {
    return WalkEnd::kNotShiftJis;
  }
  // Through code page 932 the kind decides how each piece is searched, so it is found out first.
  const bool scanned = known_first || utf8_through_cp932;
  bool utf8 = false;
  if (scanned) {
    if (const WalkEnd end = ScanFile(file, utf8_through_cp932, utf8); end != WalkEnd::kSearched) return end;
  }
  TextKindScanner kind;
  bool converts = true;
  // UTF-8 text may be cut at every line end: Japanese lines end in characters whose last UTF-8 byte has
  // the value of a lead byte (。 is E3 80 82), which leaves the safe cuts of Shift-JIS few or none.
  const PieceCuts cuts = utf8 ? PieceCuts::kLineEnds : PieceCuts::kSafe;
  const bool whole = ForEachSearchedPiece(
      file,
      [&](const SearchedPiece& read) {
        if (!scanned) kind.Feed(read.stored);
        SearchedPiece piece = read;
        // The file is held against writers since the scan, so every piece converts as it did then; should one
        // not, nothing more is handed out.
        if (utf8 && converts) converts = ConvertPiece(piece, converted);
        if (!converts) return;
        searched(piece);
      },
      cuts);
  if (!whole) return WalkEnd::kHasZeroByte;
  if (!converts) return WalkEnd::kNotCp932;
  if (!scanned && kind.Kind() != TextKind::kShiftJis) return WalkEnd::kNotShiftJis;
  return WalkEnd::kSearched;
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

bool ForEachSearchedPiece(platform::File& file, const std::function<void(const SearchedPiece&)>& f,
                          PieceCuts cuts) {
  PieceReader reader(file, kPieceBytes, cuts);
  std::string joined;
  SearchedPiece piece{{}, {}, 0, 0, false};
  while (!piece.last) {
    std::string_view stored;
    const PieceEnd end = reader.Next(stored);
    if (end == PieceEnd::kZeroByte) return false;
    piece.stored_base += piece.stored.size();
    piece.text_base += piece.text.size();
    piece.stored = stored;
    // A piece ends just after a line end, so its lines join as they do in the whole text (the reader
    // has found out whether joining changes them).
    if (reader.PieceIsCrLf()) {
      piece.text = stored;
    } else {
      JoinCrLfInto(stored, joined);
      piece.text = joined;
    }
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
  return ScanPlain(text, search, found);
}

regex::MatchCount CountMatches(const TextSearch& search, std::string_view text, bool more_follows) {
  if (search.plain.empty()) return search.awk.CountMatches(text, more_follows);
  return ScanPlain(text, search.plain, [](std::size_t, std::size_t) {});
}

void WalkText(std::string_view stored, const TextSearch& search, MatchVisitor& visitor) {
  std::string joined;
  const SearchedPiece piece{stored, JoinedText(stored, joined), 0, 0, true};
  visitor.Piece(piece);
  VisitMatches(search, piece.text, true, visitor);
  visitor.EndPiece();
}

WalkEnd WalkMatches(platform::File& file, const TextSearch& search, bool by_pieces, bool known_first,
                    bool utf8_through_cp932, MatchVisitor& visitor) {
  return WalkPieces(file, by_pieces, known_first, utf8_through_cp932, [&](const SearchedPiece& piece) {
    visitor.Piece(piece);
    VisitMatches(search, piece.text, piece.last, visitor);
    visitor.EndPiece();
  });
}

WalkEnd CountFileMatches(platform::File& file, const TextSearch& search, bool by_pieces,
                         bool utf8_through_cp932, CountUpTo up_to, regex::MatchCount& count) {
  count = 0;
  // Whether the file is searched at all is known only at the end of the walk, so a search that has found
  // what it wants still lets the walk read the rest; it only stops searching.
  return WalkPieces(file, by_pieces, false, utf8_through_cp932, [&](const SearchedPiece& piece) {
    if (up_to == CountUpTo::kFirst && count > 0) return;
    count += CountMatches(search, piece.text, !piece.last);
  });
}

}  // namespace batch
