// Test-only compact dumps of the engine's automata, one line each.
//
// NFA: "0: eps>2 | 1: | 2: eps>1 a>3 | 3: eps>2" - every state by number with its transitions in list
// order, as label>target. DFA: "0*: a>1 | 1*: a>1" - every state by its place in States(), "*" when
// accepting, transitions in list order. A label is eps (empty), head or tail (the anchor labels
// 0xFFFD and 0xFFFE), one code, or first-last; codes are written as DumpCode writes them.
// Only inline accessors of the engine are used, so this library needs nothing from it at link time.
#pragma once

#include <string>

#include "regex/re_char.h"
#include "regex/re_dfa.h"
#include "regex/re_nfa.h"

namespace testsupport {

// Returns a transition label as the dumps show it.
std::string DumpLabel(regex::TREChar start_code, regex::TREChar end_code);
// Returns the whole NFA.
std::string DumpNfa(const regex::TRE_NFA& nfa);
// Returns the whole DFA.
std::string DumpDfa(const regex::TRE_DFA& dfa);

}  // namespace testsupport
