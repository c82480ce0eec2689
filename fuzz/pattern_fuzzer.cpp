// Any byte string as a pattern: it compiles, or raises ERegExpParser and leaves the empty pattern
// selected. A compiled pattern is searched over a sample text and over its own bytes, under both line
// separators, and written a second time so that it is found in the cache.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "regex/regex.h"

namespace {

// Line ends of every kind, double-byte characters (one with trail byte 0x5C), a zero byte, the
// anchor characters, and a lead byte with nothing after it.
const std::string_view kSample(
    "ab\r\ncd\rx\n\x83\x5C\x82\xA0$^.*\\\n\n\r\r\xB1\xFC\xFC\x81"
    "\0tail\x83",
    31);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  regex::TAWKStr awk;
  try {
    awk.SetRegExp(pattern);
  } catch (const regex::ERegExpParser&) {
    fuzzcheck::Check(awk.RegExp().empty() && awk.CurrentIndex() == 0,
                     "a pattern that fails leaves the empty pattern selected");
    return 0;
  }
  fuzzcheck::Check(awk.RegExp() == pattern, "RegExp reads what was written");
  for (const auto separator : {regex::mcls_CRLF, regex::mcls_LF}) {
    awk.SetLineSeparator(separator);
    fuzzcheck::CheckedMatches(awk, kSample);
    fuzzcheck::CheckedMatches(awk, pattern);
  }
  const std::size_t entries = awk.CacheCount();
  awk.SetRegExp(pattern);
  fuzzcheck::Check(awk.CacheCount() == entries, "writing the same pattern again compiles nothing");
  return 0;
}
