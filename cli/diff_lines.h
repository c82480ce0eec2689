// replace --diff: a unified diff of what the replacement writes into one file, made from the walk over its
// matches rather than from two whole texts.
//
// Lines are those of the text the replacement searches (every CR LF, lone CR and lone LF ends one), counted
// from 1 in the "@@ -a,b +c,d @@" lines. A change covers the lines that its matches touch (a match that
// takes a line end joins the next line in); its new lines are those lines with each match replaced by its
// new text, split again at CR LF, CR and LF as the replacement splits them. Lines that stay the same at
// either end of a change are shown as context, and so are 3 lines around each change; changes whose
// context meets share a hunk. The text of a line is decoded for display (platform::AppendCp932ShownLine).
// A file whose line ends the rewrite changes gets one note line, "\ " and what changes, after its hunks:
// line ends are never shown as changed lines. Only the lines of the hunk being built and the last 3 lines
// are held, so memory does not grow with the file (a hunk is cut once it holds about 1 MiB).
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/searched_text.h"
#include "regex/regex.h"

namespace cli {

// Makes the new text of one match, as the replacement writes it.
class MatchExpander {
 public:
  // replacement is written as it is when plain, else it is a template, with group references when
  // use_groups; both must outlive this.
  MatchExpander(std::string_view replacement, bool plain, bool use_groups)
      : replacement_(replacement), plain_(plain), use_groups_(use_groups) {}
  // Appends the new text of the match [start, end) of text, whose groups are spans (null without groups).
  void Append(std::string_view text, std::size_t start, std::size_t end, const regex::TREGroupSpans* spans,
              std::string& out) const;

 private:
  std::string_view replacement_;
  bool plain_;
  bool use_groups_;
};

// Writes the diff of one file from the walk over its matches.
class DiffLines : public batch::MatchVisitor {
 public:
  // Writes to out; shown_path is the name as the headers show it. color: the headers, hunk lines, removed
  // and added lines in colour (terminal escape sequences).
  DiffLines(std::ostream& out, std::string shown_path, const MatchExpander& expander, bool color);

  void Piece(const batch::SearchedPiece& piece) override;
  void EndPiece() override;
  void Match(std::size_t start, std::size_t end) override;
  void MatchWithGroups(const regex::TREGroupSpans& spans) override;

 private:
  // A line of a hunk: ' ', '-' or '+', and the line's bytes without its line end.
  using HunkLine = std::pair<char, std::string>;

  // Takes the match [start, end) of the current piece, with its groups when spans is not null.
  void Take(std::size_t start, std::size_t end, const regex::TREGroupSpans* spans);
  // Ends the change at hand, if any: its lines go to the hunk.
  void EndChange();
  // Takes the unchanged lines from the cursor up to target, a line start of the current piece.
  void PassUnchanged(std::size_t target);
  // Takes one unchanged line.
  void Unchanged(std::string_view line);
  // Takes a change: old lines removed, new lines added.
  void Changed(const std::vector<std::string_view>& removed, const std::vector<std::string_view>& added);
  // Moves the run of changes at hand into the hunk: its removed lines, then its added lines.
  void EndChangeRun();
  // Writes the hunk at hand with the first `trailing` lines of the gap as its last context, and closes it.
  void WriteHunk(std::size_t trailing);
  // Writes the two header lines once, before the first thing shown.
  void WriteHeader();
  // Writes the note on line ends, when the rewrite changes them.
  void WriteLineEndNote();
  // Appends a line of the diff in colour sgr (when colour is on) to out_.
  void WriteLine(std::string_view sgr, std::string_view text);

  std::ostream& out_;
  std::string shown_path_;
  const MatchExpander& expander_;
  bool color_;
  bool header_written_ = false;

  std::string_view text_;          // the current piece's joined text
  bool last_piece_ = false;        // the current piece is the file's last
  std::size_t cursor_ = 0;         // the line start of text_ up to which lines are taken
  std::uint64_t cursor_line_ = 1;  // the number of the line at cursor_
  std::int64_t delta_ = 0;         // lines added minus lines removed before cursor_

  // The change at hand: the lines of text_ from change_start_ to change_end_, and their new text, made up
  // to the byte copied_ of text_.
  bool in_change_ = false;
  std::size_t change_start_ = 0;
  std::size_t change_end_ = 0;
  std::size_t copied_ = 0;
  std::string new_text_;

  // The hunk at hand: its first old and new line numbers and its lines; then the unchanged lines after its
  // last change (they become its context, or that of the next hunk). Without a hunk, the last 3 lines.
  bool in_hunk_ = false;
  std::uint64_t hunk_old_start_ = 0;
  std::uint64_t hunk_new_start_ = 0;
  std::vector<HunkLine> hunk_;
  std::size_t hunk_bytes_ = 0;
  // Changes with no unchanged line between them form one run: all its removed lines come first.
  std::vector<std::string> removed_;
  std::vector<std::string> added_;
  std::vector<std::string> gap_;
  std::deque<std::string> before_;

  // What the rewrite does to line ends: lines that end with a lone LF or lone CR, and a last line without
  // one.
  std::uint64_t lf_lines_ = 0;
  std::uint64_t cr_lines_ = 0;
  bool last_line_open_ = false;
  bool stored_tail_cr_ = false;  // the bytes read so far end with CR (an LF may follow in the next piece)
};

}  // namespace cli
