// find's output for people: each line that holds a match, as PATH:LINE:COLUMN:TEXT.
//
// Lines are those of the text the replacement searches (every CR LF, lone CR and lone LF ends one), counted
// from 1; the column is the number of characters before the line's first match plus one (a double-byte
// character of code page 932 is one). The text is the line without its line end, decoded for display, with
// every match in it highlighted when colour is on; a match that goes on past its line end is shown on its
// first line. Lines are written as they are done, so nothing is kept but the line at hand.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/searched_text.h"

namespace cli {

// How the lines look.
struct LineStyle {
  bool color = false;      // the name, the numbers and the matches in colour (terminal escape sequences)
  bool null_name = false;  // the name is followed by a NUL byte instead of ':', and is written as it is
};

// Writes the lines of one file that hold matches.
class FoundLines : public batch::MatchVisitor {
 public:
  // Writes to out; shown_path is the name as the lines show it and must outlive this. before_output is
  // called before the first byte is written.
  FoundLines(std::ostream& out, const std::string& shown_path, LineStyle style, std::function<void()> before_output);

  void Piece(const batch::SearchedPiece& piece) override;
  void Match(std::size_t start, std::size_t end) override;
  void MatchWithGroups(const regex::TREGroupSpans& spans) override;
  // Writes the line at hand.
  void EndPiece() override { WriteLine(); }
  // Returns the number of matches taken.
  std::uint64_t Count() const { return count_; }

 private:
  // Writes the line at hand, if any.
  void WriteLine();
  // Appends text decoded for display to out, in colour sgr when that is not empty.
  void AppendShown(std::string_view text, std::string_view sgr, std::string& out) const;

  std::ostream& out_;
  const std::string& shown_path_;
  LineStyle style_;
  std::function<void()> before_output_;
  std::uint64_t count_ = 0;
  bool written_ = false;  // something has been written

  std::string_view text_;          // the current piece's text
  std::uint64_t next_piece_line_ = 1;  // the number of the first line of the next piece
  std::uint64_t line_ = 0;         // the number of the line that begins at or before scanned_
  std::size_t scanned_ = 0;        // line ends before this offset of text_ are counted in line_

  // The line at hand: its number, where it starts and its text ends in text_, where the next begins, the
  // column of its first match and the parts of its text that matches cover.
  bool pending_ = false;
  std::uint64_t pending_line_ = 0;
  std::size_t line_start_ = 0;
  std::size_t text_end_ = 0;
  std::size_t next_line_ = 0;
  std::uint64_t column_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> marks_;
  std::string record_;  // the line being written
};

}  // namespace cli
