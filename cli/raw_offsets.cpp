// Joined-text offsets to stored offsets; see raw_offsets.h.
#include "cli/raw_offsets.h"

#include <algorithm>

namespace cli {

RawOffsetMap::RawOffsetMap(std::string_view stored) {
  std::size_t pos = 0;
  while (pos < stored.size()) {
    Line line{joined_size_, pos, 0, 0};
    std::size_t end = pos;
    while (end < stored.size() && stored[end] != '\r' && stored[end] != '\n') ++end;
    line.length = end - pos;
    if (end < stored.size()) {
      line.ending = stored[end] == '\r' && end + 1 < stored.size() && stored[end + 1] == '\n' ? 2 : 1;
    }
    lines_.push_back(line);
    joined_size_ += line.length + 2;
    pos = end + line.ending;
  }
}

std::size_t RawOffsetMap::MapOffset(std::size_t offset, bool round_up) const {
  if (lines_.empty()) return 0;
  // The last line that starts at or before the offset holds it (an offset at the very end belongs to the
  // last line's line end).
  const auto after = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                      [](std::size_t o, const Line& l) { return o < l.joined_start; });
  const Line& line = *(after - 1);
  const std::size_t into = offset - line.joined_start;
  if (into <= line.length) return line.stored_start + into;
  const std::size_t line_end = line.stored_start + line.length;
  if (into >= line.length + 2) return line_end + line.ending;
  // Between the joined CR and LF.
  if (line.ending == 2) return line_end + 1;
  if (line.ending == 1) return line_end + (round_up ? 1 : 0);
  return line_end;
}

std::pair<std::size_t, std::size_t> RawOffsetMap::Map(std::size_t start, std::size_t end) const {
  const std::size_t stored_start = MapOffset(start, false);
  if (start == end) return {stored_start, stored_start};
  return {stored_start, MapOffset(end, true)};
}

}  // namespace cli
