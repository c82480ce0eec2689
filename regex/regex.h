// The regular-expression engine's public surface: TAWKStr (and the classes it derives from), the line
// separators mcls_CRLF and mcls_LF, ERegExpParser, the exception for every faulty pattern or
// template, the code page 932 lead-byte rule (IsLeadByte, IsTrailByte) and LiteralFinder, the search
// for one plain string. Patterns, templates and texts are std::strings of code page 932 bytes, never decoded.
//
//   regex::TAWKStr awk;
//   awk.SetLineSeparator(regex::mcls_CRLF);
//   awk.SetRegExp(pattern);               // throws regex::ERegExpParser (what(), ErrorPos())
//   int n = awk.ReplaceAll(templ, text);  // text replaced in place; n matches
#pragma once

#include "regex/re_awk.h"
#include "regex/re_char.h"
#include "regex/re_literal.h"
#include "regex/re_match.h"
#include "regex/re_regexp.h"
