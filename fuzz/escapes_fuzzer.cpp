// ExpandEscapes and ExpandReplacement on any bytes: a result or ERegExpParser, nothing else. Bytes
// quoted with QuoteMetaChars come back unchanged from ExpandEscapes, and as a pattern they match
// themselves whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "regex/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    regex::TAWKStr::ExpandEscapes(bytes);
  } catch (const regex::ERegExpParser&) {
  }
  try {
    regex::TAWKStr::ExpandReplacement(bytes, "<matched \\ & text>");
  } catch (const regex::ERegExpParser&) {
  }

  // Quoting stops at a zero byte, so the round trip holds for texts without one.
  if (bytes.find('\0') != std::string_view::npos) return 0;
  std::string quoted;
  try {
    quoted = regex::QuoteMetaChars(bytes);
  } catch (const regex::ERegExpParser&) {
    return 0;  // a lead byte as the last byte
  }
  fuzzcheck::Check(regex::TAWKStr::ExpandEscapes(quoted) == bytes, "escapes undo quoting");
  if (bytes.empty() || bytes.size() > 512) return 0;
  regex::TAWKStr awk;
  awk.SetRegExp(quoted);
  const std::optional<regex::MatchSpan> m = awk.Search(bytes, 0);
  fuzzcheck::Check(m && m->start == 0 && m->end == bytes.size(), "a quoted text matches itself whole");
  return 0;
}
