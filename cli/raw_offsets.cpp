// Joined-text offsets to stored offsets; see raw_offsets.h.
#include "cli/raw_offsets.h"

#include "regex/regex.h"

namespace cli {

RawOffsetMap::RawOffsetMap(std::string_view stored) : stored_(stored), any_line_(!stored.empty()) {
  if (any_line_) line_ = ReadLine(0, 0);
}

// Both offsets must be the start of the same line. The ending becomes 2 for CR LF, 1 for a lone CR
// or LF and 0 for a last line without one.
RawOffsetMap::Line RawOffsetMap::ReadLine(std::size_t joined_start, std::size_t stored_start) const {
  Line line{joined_start, stored_start, 0, 0};
  const std::size_t end = stored_.find_first_of("\r\n", stored_start);
  if (end == std::string_view::npos) {
    line.length = stored_.size() - stored_start;
    return line;
  }
  line.length = end - stored_start;
  line.ending = stored_[end] == '\r' && end + 1 < stored_.size() && stored_[end + 1] == '\n' ? 2 : 1;
  return line;
}

std::size_t RawOffsetMap::JoinedSize() const {
  std::size_t joined = 0;
  for (std::size_t pos = 0; pos < stored_.size();) {
    const Line line = ReadLine(joined, pos);
    // The joined text ends each line with CR LF, the last one too, so the 3 stored bytes "a\nb"
    // give 6.
    joined += line.length + 2;
    pos += line.length + line.ending;
  }
  return joined;
}

// line_ stays where the last call left it, so ascending offsets walk the text once; an offset
// before it starts again from the first line.
std::size_t RawOffsetMap::MapOffset(std::size_t offset, bool round_up) {
  if (!any_line_) return 0;
  if (offset < line_.joined_start) line_ = ReadLine(0, 0);
  // The last line that starts at or before the offset holds it (an offset at the very end belongs to the
  // last line's line end).
  for (;;) {
    const std::size_t next_stored = line_.stored_start + line_.length + line_.ending;
    const std::size_t next_joined = line_.joined_start + line_.length + 2;
    if (next_stored >= stored_.size() || next_joined > offset) break;
    line_ = ReadLine(next_joined, next_stored);
  }
  const std::size_t into = offset - line_.joined_start;
  if (into <= line_.length) return line_.stored_start + into;
  const std::size_t line_end = line_.stored_start + line_.length;
  // Only the last line gets here, so offsets at or past the joined end give the stored size.
  if (into >= line_.length + 2) return line_end + line_.ending;
  // Between the joined CR and LF.
  if (line_.ending == 2) return line_end + 1;
  // A lone CR or LF has no middle: a start goes before it and an end after it. In "a\nb" a match
  // of only the joined CR, [1, 2), or only the LF, [2, 3), gives the stored [1, 2).
  if (line_.ending == 1) return line_end + (round_up ? 1 : 0);
  return line_end;
}

std::pair<std::size_t, std::size_t> RawOffsetMap::Map(std::size_t start, std::size_t end) {
  const std::size_t stored_start = MapOffset(start, false);
  // Rounding the two ends apart would make an empty match between CR and LF one byte wide.
  if (start == end) return {stored_start, stored_start};
  return {stored_start, MapOffset(end, true)};
}

Utf8OffsetMap::Utf8OffsetMap(std::string_view cp932, std::string_view utf8) : cp932_(cp932), utf8_(utf8) {}

// Walks both texts a character at a time, so they must hold the same characters in the same order.
// The result counts UTF-8 bytes for characters but the line ends of cp932_: with "あ\r\nb" against
// "あ\nb", offset 4 gives 3 + 2 = 5.
std::size_t Utf8OffsetMap::Map(std::size_t offset) {
  if (offset < at_.cp932) at_ = offset < anchor_.cp932 ? Position{} : anchor_;
  while (at_.cp932 < offset && at_.cp932 < cp932_.size()) {
    const char c = cp932_[at_.cp932];
    if (c == '\r' || c == '\n') {
      ++at_.cp932;
      ++at_.mapped;
      continue;
    }
    // An offset inside a double-byte character therefore maps to the end of that character.
    at_.cp932 += regex::IsLeadByte(static_cast<unsigned char>(c)) && at_.cp932 + 1 < cp932_.size() ? 2 : 1;
    while (at_.utf8 < utf8_.size() && (utf8_[at_.utf8] == '\r' || utf8_[at_.utf8] == '\n')) ++at_.utf8;
    // A UTF-8 character is its first byte and the continuation bytes (10xxxxxx) after it.
    std::size_t length = at_.utf8 < utf8_.size() ? 1 : 0;
    while (at_.utf8 + length < utf8_.size() &&
           (static_cast<unsigned char>(utf8_[at_.utf8 + length]) & 0xC0) == 0x80) {
      ++length;
    }
    at_.utf8 += length;
    at_.mapped += length;
  }
  return at_.mapped;
}

}  // namespace cli
