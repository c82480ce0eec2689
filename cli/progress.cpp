// The progress line; see progress.h.
#include "cli/progress.h"

#include <vector>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/messages.h"

namespace cli {

namespace {

using std::chrono::milliseconds;

// How long a run goes on before the line appears, and the shortest time between two drawings.
constexpr milliseconds kShowAfter{1000};
constexpr milliseconds kRedrawEvery{100};

// Carriage return and "erase to end of line": the line is drawn over itself.
constexpr char kClearLine[] = "\r\x1b[K";

// Returns the columns that one UTF-8 sequence takes: wide (East Asian) characters take two. Invalid bytes
// and characters below U+1100 take one; the estimate only has to keep the line from wrapping.
int CharColumns(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (pos + length > text.size()) length = 1;
  if (length == 1) return 1;
  unsigned code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    code = code << 6 | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return code >= 0x1100 ? 2 : 1;
}

// Returns the columns that the whole text takes.
int Columns(std::string_view text) {
  int total = 0;
  std::size_t length = 1;
  for (std::size_t pos = 0; pos < text.size(); pos += length) total += CharColumns(text, pos, length);
  return total;
}

}  // namespace

std::string FitToColumns(std::string_view text, int columns) {
  std::vector<std::size_t> starts;  // byte offset of each character
  std::vector<int> widths;          // its columns
  int total = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const int width = CharColumns(text, pos, length);
    starts.push_back(pos);
    widths.push_back(width);
    total += width;
    pos += length;
  }
  if (total <= columns) return std::string(text);
  constexpr std::string_view kEllipsis = "...";
  int budget = columns - static_cast<int>(kEllipsis.size());
  if (budget <= 0) return std::string(kEllipsis.substr(0, columns > 0 ? columns : 0));
  std::size_t first = starts.size();
  while (first > 0 && widths[first - 1] <= budget) budget -= widths[--first];
  return std::string(kEllipsis) +
         std::string(text.substr(first < starts.size() ? starts[first] : text.size()));
}

ProgressLine::ProgressLine(std::ostream& err, bool enabled, int columns, ClockFunction clock)
    : err_(err), enabled_(enabled), columns_(columns), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
  start_ = clock_();
  last_draw_ = start_;
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(std::size_t done, std::size_t total, std::string_view current) {
  if (!enabled_) return;
  const auto now = clock_();
  if (now - start_ < kShowAfter) return;
  // Also a line erased part-way waits its turn, so that output between files cannot make it flicker.
  if (drawn_ && now - last_draw_ < kRedrawEvery) return;
  const std::string head = Format(msg::kProgress, {std::to_string(done), std::to_string(total), ""});
  // One column stays free: a line that fills the terminal exactly wraps on some terminals.
  const int room = columns_ - 1 - Columns(head);
  // A name's control characters would move the cursor or end the line: they are shown escaped.
  const std::string line =
      room > 0 ? head + FitToColumns(batch::QuoteName(current), room) : FitToColumns(head, columns_ - 1);
  err_ << kClearLine << line << std::flush;
  shown_ = true;
  drawn_ = true;
  last_draw_ = now;
}

void ProgressLine::Finish() {
  if (!shown_) return;
  err_ << kClearLine << std::flush;
  shown_ = false;
}

}  // namespace cli
