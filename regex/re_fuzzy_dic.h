// FuzzyCharDic: the process-wide dictionary of 145 groups of equivalent character forms
// (full-width and half-width forms, hiragana and katakana, voiced kana with a separate mark, ...).
//
// Built once from a fixed table of comma-text lines, on first use, and never changed afterwards;
// every preprocessor that wants it attaches the same instance.
#pragma once

#include <string_view>

#include "regex/re_preprocessor.h"

namespace regex {

// Returns the dictionary, building it on the first call.
const TREDictionary& FuzzyCharDic();

// Splits one comma-text line into entries: bytes 0x01-0x20 separate like commas, a double quotation
// mark starts a quoted entry in which two marks stand for one, and a comma that is the last byte
// adds an empty entry. Double-byte characters are stepped over whole.
TREDicGroup SplitCommaText(std::string_view line);

}  // namespace regex
