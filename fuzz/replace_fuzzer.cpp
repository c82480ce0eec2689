// ReplaceAll with a fuzzed pattern, template and text. Input: one byte of options (bit 0: mcls_LF,
// bit 1: the fuzzy-character dictionary), then pattern "\0\0" template "\0\0" text.
//
// Whatever the input, the replacement must agree with the matches ForEachMatch reports and with
// ExpandReplacement of each; a faulty template raises ERegExpParser at the first match and leaves the
// text unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "regex/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::vector<std::string_view> fields =
      fuzzcheck::SplitFields(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string_view pattern = fields[0];
  const std::string_view templ = fields[1];
  const std::string_view text = fields[2];

  regex::TAWKStr awk;
  awk.SetLineSeparator(options & 1 ? regex::mcls_LF : regex::mcls_CRLF);
  if (options & 2) awk.SetUseFuzzyCharDic(true);
  try {
    awk.SetRegExp(pattern);
  } catch (const regex::ERegExpParser&) {
    return 0;
  }
  const auto matches = fuzzcheck::CheckedMatches(awk, text);

  std::string replaced(text);
  regex::MatchCount count = 0;
  try {
    count = awk.ReplaceAll(templ, replaced);
  } catch (const regex::ERegExpParser&) {
    fuzzcheck::Check(!matches.empty(), "a faulty template raises only when something matches");
    fuzzcheck::Check(replaced == text, "a faulty template leaves the text unchanged");
    bool raised = false;
    try {
      regex::TAWKStr::ExpandReplacement(templ, "");
    } catch (const regex::ERegExpParser&) {
      raised = true;
    }
    fuzzcheck::Check(raised, "ExpandReplacement refuses the template ReplaceAll refused");
    return 0;
  }
  fuzzcheck::Check(count == static_cast<regex::MatchCount>(matches.size()), "ReplaceAll counts every match");
  if (count == 0) {
    fuzzcheck::Check(replaced == text, "no match leaves the text unchanged");
    return 0;
  }
  std::string expected;
  std::size_t copied = 0;
  for (const auto& [s, e] : matches) {
    expected.append(text, copied, s - copied);
    expected += regex::TAWKStr::ExpandReplacement(templ, text.substr(s, e - s));
    copied = e;
  }
  expected.append(text, copied);
  fuzzcheck::Check(replaced == expected, "ReplaceAll equals the matches replaced one by one");
  return 0;
}
