// Checks shared by the fuzz targets: a failed check aborts, so that libFuzzer keeps the input as a
// crash; the invariants every search and replacement must keep whatever the pattern and text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/regex.h"

namespace fuzzcheck {

// Aborts with what when ok is false.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// Splits data at the first two "\0\0" pairs into up to three fields; missing fields are empty. The
// last field keeps everything after the second pair, zero bytes included.
inline std::vector<std::string_view> SplitFields(std::string_view data) {
  std::vector<std::string_view> fields;
  while (fields.size() < 2) {
    const std::size_t at = data.find(std::string_view("\0\0", 2));
    if (at == std::string_view::npos) break;
    fields.push_back(data.substr(0, at));
    data.remove_prefix(at + 2);
  }
  fields.push_back(data);
  while (fields.size() < 3) fields.emplace_back();
  return fields;
}

// Returns true for a lead byte of code page 932.
inline bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Returns, for every offset up to the end of the searched part, whether a character begins there.
inline std::vector<bool> CharStarts(std::string_view text, std::size_t end) {
  std::vector<bool> starts(end + 1, false);
  std::size_t p = 0;
  while (p < end) {
    starts[p] = true;
    p += IsLead(static_cast<unsigned char>(text[p])) && p + 1 < end ? 2 : 1;
  }
  starts[end] = true;
  return starts;
}

// Returns the matches of the current pattern in text, after checking that they lie in the searched
// part, in order, without overlap, always moving on, and (where the stepping rules promise it) on
// character boundaries; then checks that ReplaceAll with "&" gives the text back with the same count.
inline std::vector<std::pair<std::size_t, std::size_t>> CheckedMatches(const regex::TAWKStr& awk,
                                                                       std::string_view text) {
  const std::size_t end = regex::TMatchCORE::TextEnd(text);
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  awk.ForEachMatch(text, [&](std::size_t s, std::size_t e) { matches.emplace_back(s, e); });
  // Under mcls_CRLF an empty match at a CR passes over the byte after the CR too, even a lead byte,
  // so boundaries are promised only where no CR stands before a lead byte.
  bool boundaries = true;
  if (awk.LineSeparator() == regex::mcls_CRLF) {
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (text[i] == '\r' && IsLead(static_cast<unsigned char>(text[i + 1]))) boundaries = false;
    }
  }
  const std::vector<bool> starts = CharStarts(text, end);
  std::size_t last_end = 0;
  bool last_empty = false;
  std::size_t last_start = 0;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const auto [s, e] = matches[i];
    Check(s <= e && e <= end, "a match lies inside the searched part of the text");
    Check(i == 0 || s >= last_end, "matches do not overlap");
    Check(i == 0 || !last_empty || s > last_start, "an empty match is followed by progress");
    if (boundaries) Check(starts[s] && starts[e], "a match begins and ends on character boundaries");
    last_end = e;
    last_start = s;
    last_empty = s == e;
  }
  std::string same(text);
  const regex::MatchCount count = awk.ReplaceAll("&", same);
  Check(same == text, "replacing every match by itself changes nothing");
  Check(count == static_cast<regex::MatchCount>(matches.size()), "ReplaceAll counts the matches ForEachMatch reports");
  Check(awk.CountMatches(text) == static_cast<regex::MatchCount>(matches.size()),
        "CountMatches counts the matches ForEachMatch reports");
  return matches;
}

}  // namespace fuzzcheck
