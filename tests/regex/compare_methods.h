// A check shared by the tests of the fast matcher: the same replacement with both match methods.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "regex/regex.h"

namespace regex {

// Replaces every match of awk's pattern in text with both methods, under both line separators, and
// compares texts and counts; failures name pattern and text.
inline void CompareReplacements(TAWKStr& awk, const std::string& pattern, const std::string& text) {
  for (const TMatchCORE_LineSeparator sep : {mcls_CRLF, mcls_LF}) {
    awk.SetLineSeparator(sep);
    std::string fast_text = text;
    std::string ref_text = text;
    awk.SetMatchMethod(mm_Fast);
    const int fast_count = awk.ReplaceAll("<&>", fast_text);
    awk.SetMatchMethod(mm_Reference);
    const int ref_count = awk.ReplaceAll("<&>", ref_text);
    awk.SetMatchMethod(mm_Fast);
    const std::string where = testing::PrintToString(pattern) + " in " + testing::PrintToString(text) +
                              (sep == mcls_CRLF ? " (CR LF)" : " (LF)");
    ASSERT_EQ(fast_count, ref_count) << where;
    ASSERT_EQ(fast_text, ref_text) << where;
  }
}

}  // namespace regex
