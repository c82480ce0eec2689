// Offsets in the text that a replacement sees, mapped back to the bytes of the file as stored.
//
// A UTF-8 file searched through code page 932 is searched as code page 932 text; Utf8OffsetMap first takes
// its offsets to the file's own encoding, character by character.
//
// A file is read as lines: a line ends at CR LF, at a lone CR or at LF, and bytes after the last line end
// form a last line of their own. The replacement then sees the lines joined, each followed by CR LF. So each
// CR LF of the joined text stands for a stored CR LF, a lone CR, a lone LF, or (after a last line without
// a line end) for nothing at all. Offsets inside a line map one to one; an offset between the CR and the LF
// of a joined CR LF that stands for a single stored byte lies before that byte when it starts a match and
// after it when it ends one, so that the stored range covers every stored byte the match touched. An empty
// match maps both of its ends as a start. Offsets past a missing final line end map to the file's end.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// Maps offsets by walking the stored bytes alongside them, one line at a time: matches come in order, so
// each line is read once and nothing is kept per line or per match. An offset before the line reached
// starts the walk again from the beginning.
class RawOffsetMap {
 public:
  // Maps offsets of the joined text of stored, which must stay valid while the map is used.
  explicit RawOffsetMap(std::string_view stored);

  // Returns the size of the joined text that these bytes give.
  std::size_t JoinedSize() const;
  // Maps the match [start, end) of the joined text to the stored bytes; needs start <= end <= JoinedSize().
  std::pair<std::size_t, std::size_t> Map(std::size_t start, std::size_t end);

 private:
  // One line: where it starts in both texts, its bytes without the line end, and its stored line end.
  struct Line {
    std::size_t joined_start;  // offset of its first byte in the joined text
    std::size_t stored_start;  // offset of its first byte in the stored bytes
    std::size_t length;        // bytes before the line end
    std::size_t ending;        // stored line-end bytes: 2 (CR LF), 1 (CR or LF) or 0 (end of file)
  };

  // Returns the line of stored that begins at stored_start (which must be below stored's size), placed at
  // joined_start.
  Line ReadLine(std::size_t joined_start, std::size_t stored_start) const;
  // Maps one offset; round_up decides an offset inside a joined CR LF that stands for one stored byte.
  std::size_t MapOffset(std::size_t offset, bool round_up);

  std::string_view stored_;
  Line line_{};    // the line the walk has reached
  bool any_line_;  // stored has a line at all (it is not empty)
};

// Maps offsets of code page 932 text that was converted from UTF-8 to offsets of the same text in UTF-8.
// The code page 932 text (joined or not) and the UTF-8 bytes it came from hold the same characters in the
// same order apart from line ends, which are the same bytes in both: so each CR and LF of the code page 932
// text stays one byte, and every other character takes the length of the next UTF-8 character that is no
// CR or LF. Offsets come mostly in order; the walk goes on from the last one, or from the anchor (or the
// start) for an offset before it.
class Utf8OffsetMap {
 public:
  // Maps offsets of cp932, converted from the characters of utf8; both must stay valid while the map is used.
  Utf8OffsetMap(std::string_view cp932, std::string_view utf8);

  // Returns the UTF-8 offset of offset, an offset of cp932 at a character's start (or its end).
  std::size_t Map(std::size_t offset);
  // Makes the position of the last offset mapped the place that later offsets before it are walked from.
  void Anchor() { anchor_ = at_; }

 private:
  // Where a walk stands: in the code page 932 text, in the UTF-8 bytes, and the mapped offset.
  struct Position {
    std::size_t cp932 = 0;
    std::size_t utf8 = 0;
    std::size_t mapped = 0;
  };

  std::string_view cp932_;
  std::string_view utf8_;
  Position at_;
  Position anchor_;
};

}  // namespace cli
