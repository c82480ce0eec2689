// replace --diff's hunks; see diff_lines.h.
#include "cli/diff_lines.h"

#include <algorithm>

#include "cli/arguments.h"
#include "cli/messages.h"
#include "platform/codepage.h"

namespace cli {

namespace {

// The lines of context around a change.
constexpr std::size_t kContext = 3;
// A hunk is written once it holds this many bytes of lines, even in the middle of a run of changes.
constexpr std::size_t kMaxHunkBytes = 1024 * 1024;

// The colours: headers, hunk lines, removed and added lines, the note, and the end of a colour.
constexpr std::string_view kHeaderColor = "\x1b[1m";
constexpr std::string_view kHunkColor = "\x1b[36m";
constexpr std::string_view kRemovedColor = "\x1b[31m";
constexpr std::string_view kAddedColor = "\x1b[32m";
constexpr std::string_view kNoteColor = "\x1b[33m";
constexpr std::string_view kNoColor = "\x1b[0m";

// Returns the lines of text, each without its line end; a line ends at CR LF, a lone CR or a lone LF, and
// bytes after the last line end form a last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, brk - pos));
    pos = brk + (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// Returns "start,count" of a hunk line, where an empty range names the line before it.
std::string Range(std::uint64_t start, std::size_t count) {
  return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

}  // namespace

void MatchExpander::Append(std::string_view text, std::size_t start, std::size_t end,
                           const regex::TREGroupSpans* spans, std::string& out) const {
  if (plain_) {
    out += replacement_;
  } else if (use_groups_ && spans != nullptr) {
    out += regex::TAWKStr::ExpandGroupReplacement(replacement_, text, *spans);
  } else {
    out += regex::TAWKStr::ExpandReplacement(replacement_, text.substr(start, end - start));
  }
}

DiffLines::DiffLines(std::ostream& out, std::string shown_path, const MatchExpander& expander, bool color)
    : out_(out), shown_path_(std::move(shown_path)), expander_(expander), color_(color) {}

void DiffLines::Piece(const batch::SearchedPiece& piece) {
  text_ = piece.text;
  last_piece_ = piece.last;
  cursor_ = 0;
  // The stored line ends, for the note: a CR LF may be cut between two pieces.
  for (const char c : piece.stored) {
    if (stored_tail_cr_) {
      stored_tail_cr_ = false;
      if (c == '\n') continue;
      ++cr_lines_;
    }
    if (c == '\r') {
      stored_tail_cr_ = true;
    } else if (c == '\n') {
      ++lf_lines_;
    }
  }
  if (piece.last) {
    if (!piece.stored.empty()) last_line_open_ = piece.stored.back() != '\r' && piece.stored.back() != '\n';
    if (stored_tail_cr_) ++cr_lines_;
    stored_tail_cr_ = false;
  }
}

void DiffLines::Match(std::size_t start, std::size_t end) { Take(start, end, nullptr); }

void DiffLines::MatchWithGroups(const regex::TREGroupSpans& spans) {
  if (!spans.empty() && spans.front()) Take(spans.front()->start, spans.front()->end, &spans);
}

void DiffLines::Take(std::size_t start, std::size_t end, const regex::TREGroupSpans* spans) {
  // The lines the match touches: from the start of its first line to the end of the line that holds its
  // end, so that a match that takes a line end brings the next line in.
  const std::size_t lf_before = start == 0 ? std::string_view::npos : text_.rfind('\n', start - 1);
  const std::size_t line_start = lf_before == std::string_view::npos ? 0 : lf_before + 1;
  const std::size_t lf_after = end >= text_.size() ? std::string_view::npos : text_.find('\n', end);
  const std::size_t line_end = lf_after == std::string_view::npos ? text_.size() : lf_after + 1;
  if (!in_change_ || line_start >= change_end_) {
    EndChange();
    PassUnchanged(line_start);
    in_change_ = true;
    change_start_ = line_start;
    change_end_ = line_end;
    copied_ = line_start;
    new_text_.clear();
  }
  new_text_.append(text_, copied_, start - copied_);
  expander_.Append(text_, start, end, spans, new_text_);
  copied_ = end;
  change_end_ = std::max(change_end_, line_end);
}

void DiffLines::EndChange() {
  if (!in_change_) return;
  in_change_ = false;
  new_text_.append(text_, copied_, change_end_ - copied_);
  const std::vector<std::string_view> old_lines =
      SplitLines(text_.substr(change_start_, change_end_ - change_start_));
  const std::vector<std::string_view> new_lines = SplitLines(new_text_);
  // Lines that come out as they were stay context, so that a change shows only what differs.
  std::size_t same_first = 0;
  while (same_first < old_lines.size() && same_first < new_lines.size() &&
         old_lines[same_first] == new_lines[same_first]) {
    ++same_first;
  }
  std::size_t same_last = 0;
  while (same_last < old_lines.size() - same_first && same_last < new_lines.size() - same_first &&
         old_lines[old_lines.size() - 1 - same_last] == new_lines[new_lines.size() - 1 - same_last]) {
    ++same_last;
  }
  for (std::size_t i = 0; i < same_first; ++i) Unchanged(old_lines[i]);
  const std::vector<std::string_view> removed(old_lines.begin() + static_cast<std::ptrdiff_t>(same_first),
                                              old_lines.end() - static_cast<std::ptrdiff_t>(same_last));
  const std::vector<std::string_view> added(new_lines.begin() + static_cast<std::ptrdiff_t>(same_first),
                                            new_lines.end() - static_cast<std::ptrdiff_t>(same_last));
  if (!removed.empty() || !added.empty()) Changed(removed, added);
  for (std::size_t i = old_lines.size() - same_last; i < old_lines.size(); ++i) Unchanged(old_lines[i]);
  cursor_ = change_end_;
}

void DiffLines::PassUnchanged(std::size_t target) {
  while (cursor_ < target) {
    if (!in_hunk_) {
      // Only the last lines before target can be context: the others are counted, not looked at.
      std::size_t from = target;
      for (std::size_t k = 0; k < kContext && from > cursor_; ++k) {
        const std::size_t lf = from < 2 ? std::string_view::npos : text_.rfind('\n', from - 2);
        from = lf == std::string_view::npos ? 0 : lf + 1;
      }
      from = std::max(from, cursor_);
      cursor_line_ +=
          static_cast<std::uint64_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                                                text_.begin() + static_cast<std::ptrdiff_t>(from), '\n'));
      cursor_ = from;
      if (cursor_ >= target) break;
    }
    const std::size_t lf = text_.find('\n', cursor_);
    const std::size_t next = lf == std::string_view::npos ? text_.size() : lf + 1;
    std::size_t line_end = lf == std::string_view::npos ? text_.size() : lf;
    if (line_end > cursor_ && text_[line_end - 1] == '\r') --line_end;
    Unchanged(text_.substr(cursor_, line_end - cursor_));
    cursor_ = next;
  }
}

void DiffLines::Unchanged(std::string_view line) {
  ++cursor_line_;
  if (in_hunk_) {
    gap_.emplace_back(line);
    // More unchanged lines than the context of two changes: the hunk ends, the next one may begin.
    if (gap_.size() > 2 * kContext) {
      WriteHunk(kContext);
      before_.assign(gap_.end() - static_cast<std::ptrdiff_t>(kContext), gap_.end());
      gap_.clear();
    }
    return;
  }
  before_.emplace_back(line);
  if (before_.size() > kContext) before_.pop_front();
}

void DiffLines::Changed(const std::vector<std::string_view>& removed,
                        const std::vector<std::string_view>& added) {
  if (!in_hunk_) {
    in_hunk_ = true;
    hunk_old_start_ = cursor_line_ - before_.size();
    hunk_new_start_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(hunk_old_start_) + delta_);
    for (std::string& line : before_) hunk_.emplace_back(' ', std::move(line));
    before_.clear();
  }
  if (!gap_.empty()) {
    EndChangeRun();
    for (std::string& line : gap_) hunk_.emplace_back(' ', std::move(line));
    gap_.clear();
  }
  for (const std::string_view line : removed) {
    removed_.emplace_back(line);
    hunk_bytes_ += line.size();
  }
  for (const std::string_view line : added) {
    added_.emplace_back(line);
    hunk_bytes_ += line.size();
  }
  cursor_line_ += removed.size();
  delta_ += static_cast<std::int64_t>(added.size()) - static_cast<std::int64_t>(removed.size());
  if (hunk_bytes_ >= kMaxHunkBytes) WriteHunk(0);
}

void DiffLines::EndChangeRun() {
  for (std::string& line : removed_) hunk_.emplace_back('-', std::move(line));
  for (std::string& line : added_) hunk_.emplace_back('+', std::move(line));
  removed_.clear();
  added_.clear();
}

void DiffLines::WriteHunk(std::size_t trailing) {
  EndChangeRun();
  for (std::size_t i = 0; i < trailing && i < gap_.size(); ++i) hunk_.emplace_back(' ', gap_[i]);
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  for (const HunkLine& line : hunk_) {
    if (line.first != '+') ++old_count;
    if (line.first != '-') ++new_count;
  }
  WriteHeader();
  WriteLine(kHunkColor,
            "@@ -" + Range(hunk_old_start_, old_count) + " +" + Range(hunk_new_start_, new_count) + " @@");
  std::string shown;
  for (const HunkLine& line : hunk_) {
    shown.assign(1, line.first);
    platform::AppendCp932ShownLine(line.second, shown);
    WriteLine(line.first == '-'   ? kRemovedColor
              : line.first == '+' ? kAddedColor
                                  : std::string_view(),
              shown);
  }
  in_hunk_ = false;
  hunk_.clear();
  hunk_bytes_ = 0;
}

void DiffLines::EndPiece() {
  EndChange();
  PassUnchanged(text_.size());
  if (!last_piece_) return;
  if (in_hunk_) WriteHunk(kContext);
  WriteLineEndNote();
}

void DiffLines::WriteHeader() {
  if (header_written_) return;
  header_written_ = true;
  WriteLine(kHeaderColor, "--- " + shown_path_);
  WriteLine(kHeaderColor, "+++ " + shown_path_);
}

void DiffLines::WriteLineEndNote() {
  std::string changes;
  const auto add = [&changes](const std::string& part) {
    if (!changes.empty()) changes += "、";
    changes += part;
  };
  if (lf_lines_ != 0) add(Format(msg::kDiffLfLines, {std::to_string(lf_lines_)}));
  if (cr_lines_ != 0) add(Format(msg::kDiffCrLines, {std::to_string(cr_lines_)}));
  if (last_line_open_) add(msg::kDiffLastLineEnd);
  if (changes.empty()) return;
  WriteHeader();
  WriteLine(kNoteColor, Format(msg::kDiffLineEnds, {changes}));
}

void DiffLines::WriteLine(std::string_view sgr, std::string_view text) {
  if (color_ && !sgr.empty()) {
    out_ << sgr << text << kNoColor << '\n';
  } else {
    out_ << text << '\n';
  }
}

}  // namespace cli
