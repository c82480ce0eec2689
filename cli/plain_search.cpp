// Occurrences of a literal search text; see plain_search.h.
#include "cli/plain_search.h"

#include "batch/line_text.h"

namespace cli {

std::vector<std::pair<std::size_t, std::size_t>> FindPlain(std::string_view text, std::string_view search) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  if (search.empty()) return found;
  std::size_t pos = 0;
  // pos always stands on the first byte of a character, as in the replacement's own scan.
  while (pos + search.size() <= text.size()) {
    if (text.compare(pos, search.size(), search) == 0) {
      found.emplace_back(pos, pos + search.size());
      pos += search.size();
      continue;
    }
    pos += batch::IsCp932LeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
  }
  return found;
}

}  // namespace cli
