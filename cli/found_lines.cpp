// find's lines for people; see found_lines.h.
#include "cli/found_lines.h"

#include <algorithm>
#include <charconv>

#include "platform/codepage.h"
#include "regex/regex.h"

namespace cli {

namespace {

// The colours: the name, the numbers, the matches, and the end of a colour.
constexpr std::string_view kNameColor = "\x1b[35m";
constexpr std::string_view kNumberColor = "\x1b[32m";
constexpr std::string_view kMatchColor = "\x1b[1;31m";
constexpr std::string_view kNoColor = "\x1b[0m";

// Returns the number of characters of code page 932 in text, read as the engine reads them.
std::uint64_t CountCharacters(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    i += regex::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return count;
}

}  // namespace

FoundLines::FoundLines(std::ostream& out, const std::string& shown_path, LineStyle style,
                       std::function<void()> before_output)
    : out_(out), shown_path_(shown_path), style_(style), before_output_(std::move(before_output)) {}

void FoundLines::Piece(const batch::SearchedPiece& piece) {
  text_ = piece.text;
  line_ = next_piece_line_;
  scanned_ = 0;
  // Every line end of the joined text is one CR LF, so its LFs count its lines; a piece ends with a line end.
  next_piece_line_ += static_cast<std::uint64_t>(std::count(text_.begin(), text_.end(), '\n'));
}

void FoundLines::Match(std::size_t start, std::size_t end) {
  ++count_;
  if (!pending_ || start >= next_line_) {
    WriteLine();
    line_ += static_cast<std::uint64_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(scanned_),
                                                   text_.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
    scanned_ = start;
    const std::size_t lf_before = start == 0 ? std::string_view::npos : text_.rfind('\n', start - 1);
    line_start_ = lf_before == std::string_view::npos ? 0 : lf_before + 1;
    const std::size_t lf = text_.find('\n', start);
    next_line_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    text_end_ = lf == std::string_view::npos ? text_.size() : lf - 1;
    // A match may begin at the line's CR or LF, after its text.
    text_end_ = std::max(text_end_, line_start_);
    pending_ = true;
    pending_line_ = line_;
    column_ = CountCharacters(text_.substr(line_start_, start - line_start_)) + 1;
  }
  const std::size_t mark_end = std::min(end, text_end_);
  if (start < mark_end) marks_.emplace_back(start, mark_end);
}

void FoundLines::MatchWithGroups(const regex::TREGroupSpans& spans) {
  if (!spans.empty() && spans.front()) Match(spans.front()->start, spans.front()->end);
}

void FoundLines::AppendShown(std::string_view text, std::string_view sgr, std::string& out) const {
  if (text.empty()) return;
  const bool color = style_.color && !sgr.empty();
  if (color) out += sgr;
  platform::AppendCp932ShownLine(text, out);
  if (color) out += kNoColor;
}

void FoundLines::WriteLine() {
  if (!pending_) return;
  pending_ = false;
  // One string, kept from line to line, takes the whole line: a line costs no fresh memory.
  std::string& record = record_;
  record.clear();
  if (style_.color) {
    record += kNameColor;
    record += shown_path_;
    record += kNoColor;
  } else {
    record += shown_path_;
  }
  record += style_.null_name ? '\0' : ':';
  const auto number = [&](std::uint64_t value) {
    if (style_.color) record += kNumberColor;
    char digits[24];
    record.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    if (style_.color) record += kNoColor;
    record += ':';
  };
  number(pending_line_);
  number(column_);
  std::size_t at = line_start_;
  for (const auto& [start, end] : marks_) {
    AppendShown(text_.substr(at, start - at), {}, record);
    AppendShown(text_.substr(start, end - start), kMatchColor, record);
    at = end;
  }
  AppendShown(text_.substr(at, text_end_ - at), {}, record);
  record += '\n';
  marks_.clear();
  if (!written_) {
    written_ = true;
    if (before_output_) before_output_();
  }
  out_ << record;
}

}  // namespace cli
