// The preprocessor with the fuzzy-character dictionary on, over any pattern: it rewrites or raises
// ERegExpParser; a pattern that compiles plain still compiles widened (or is refused as too complex),
// and a quoted text still matches itself whole once widened.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "regex/messages.h"
#include "regex/re_fuzzy_dic.h"
#include "regex/re_preprocessor.h"
#include "regex/regex.h"

namespace {

// Returns true when pattern compiles; false for ERegExpParser with the message of a too complex
// pattern; throws any other ERegExpParser.
bool Compiles(regex::TAWKStr& awk, std::string_view pattern) {
  try {
    awk.SetRegExp(pattern);
    return true;
  } catch (const regex::ERegExpParser& e) {
    if (std::string_view(e.what()) == regex::kPatternTooComplex) return false;
    throw;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  regex::TREPreProcessor pre("");
  pre.FuzzyCharDicList().push_back(&regex::FuzzyCharDic());
  pre.SetUseFuzzyCharDic(true);
  pre.SetRegExpStr(pattern);
  try {
    pre.Run();
  } catch (const regex::ERegExpParser&) {
    return 0;
  }
  const std::string processed = pre.ProcessedRegExpStr();
  pre.SetRegExpStr(pattern);
  pre.Run();
  fuzzcheck::Check(pre.ProcessedRegExpStr() == processed, "the preprocessor gives the same text twice");

  regex::TAWKStr plain;
  bool plain_ok = false;
  try {
    plain_ok = Compiles(plain, pattern);
  } catch (const regex::ERegExpParser&) {
  }
  if (plain_ok) {
    regex::TAWKStr widened;
    try {
      Compiles(widened, processed);
    } catch (const regex::ERegExpParser&) {
      fuzzcheck::Check(false, "a pattern that compiles still compiles once widened");
    }
  }

  if (pattern.empty() || pattern.size() > 256 || pattern.find('\0') != std::string_view::npos) return 0;
  std::string quoted;
  try {
    quoted = regex::QuoteMetaChars(pattern);
  } catch (const regex::ERegExpParser&) {
    return 0;
  }
  regex::TAWKStr fuzzy;
  fuzzy.SetUseFuzzyCharDic(true);
  if (!Compiles(fuzzy, quoted)) return 0;
  const std::optional<regex::MatchSpan> m = fuzzy.Search(pattern, 0);
  fuzzcheck::Check(m && m->start == 0 && m->end == pattern.size(), "a widened quoted text matches itself");
  return 0;
}
