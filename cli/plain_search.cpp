// Occurrences of a literal search text; see plain_search.h.
#include "cli/plain_search.h"

#include "batch/line_text.h"

namespace cli {

std::vector<std::pair<std::size_t, std::size_t>> FindPlain(std::string_view text, std::string_view search) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  // The same occurrences as the replacement's own scan, which restarts after each one.
  const batch::PlainFinder finder(search);
  for (std::size_t r = finder.Next(text, 0); r != std::string_view::npos;
       r = finder.Next(text, r + search.size())) {
    found.emplace_back(r, r + search.size());
  }
  return found;
}

}  // namespace cli
