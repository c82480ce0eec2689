// Where the plain (literal) replacement replaces: the occurrences of a search text in a file's text.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// Returns the [start, end) of every occurrence of search in text that the plain replacement replaces:
// left to right, without overlap, never beginning on the second byte of a double-byte character of code
// page 932. An empty search has no occurrences.
std::vector<std::pair<std::size_t, std::size_t>> FindPlain(std::string_view text, std::string_view search);
// Calls found(start, end) for the same occurrences in order, keeping none of them; returns their number.
std::uint64_t ForEachPlain(std::string_view text, std::string_view search,
                           const std::function<void(std::size_t, std::size_t)>& found);

}  // namespace cli
