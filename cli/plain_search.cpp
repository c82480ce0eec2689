// Occurrences of a literal search text; see plain_search.h.
#include "cli/plain_search.h"

#include "batch/line_text.h"

namespace cli {

std::uint64_t ForEachPlain(std::string_view text, std::string_view search,
                           const std::function<void(std::size_t, std::size_t)>& found) {
  if (search.empty()) return 0;
  std::uint64_t count = 0;
  // The same occurrences as the replacement's own scan, which restarts after each one.
  const batch::PlainFinder finder(search);
  for (std::size_t r = finder.Next(text, 0); r != std::string_view::npos;
       r = finder.Next(text, r + search.size())) {
    found(r, r + search.size());
    ++count;
  }
  return count;
}

std::vector<std::pair<std::size_t, std::size_t>> FindPlain(std::string_view text, std::string_view search) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  ForEachPlain(text, search,
               [&found](std::size_t start, std::size_t end) { found.emplace_back(start, end); });
  return found;
}

}  // namespace cli
