// The two scanning modes of TREScanner and the dispatcher between them.
#include "regex/re_scanner.h"

#include "regex/messages.h"

namespace regex {

// Decodes a pattern one character at a time through a shared 1-based position, which reads advance
// and UngetChar steps back. GetToken picks the scan routine by the bracket flag, then updates that
// flag from the token returned, so each call depends on the ones before it. A character code of 0
// marks the end of the pattern.
TREScanner::TREScanner(std::string_view reg_exp_str) { SetRegExpStr(reg_exp_str); }

// Clearing the bracket flag matters because a scan that threw inside brackets leaves it set.
void TREScanner::SetRegExpStr(std::string_view str) {
  reg_exp_str_.assign(str);
  position_ = 1;
  in_class_ = false;
}

TRETokenKind TREScanner::GetToken() {
  if (in_class_) {
    token_ = ScanClassToken();
    if (token_ == tk_ClassClose) in_class_ = false;
  } else {
    token_ = ScanToken();
    if (token_ == tk_ClassOpen || token_ == tk_NegClassOpen) in_class_ = true;
  }
  return token_;
}

TRETokenKind TREScanner::ScanToken() {
  const TREChar c = GetChar(reg_exp_str_, position_);
  char_ = c;
  switch (c) {
    case 0:
      return tk_End;
    case '$':
      return tk_LineTail;
    case '(':
      return tk_LParen;
    case ')':
      return tk_RParen;
    case '*':
      return tk_Star;
    case '+':
      return tk_Plus;
    case '.':
      return tk_Dot;
    case '?':
      return tk_QMark;
    case '|':
      return tk_Bar;
    case ']':
      return tk_ClassClose;
    case '^':
      return tk_LineHead;
    case '[': {
      // One character of lookahead: "[^" is consumed whole, while in "[a" the "a" is given back
      // for ScanClassToken.
      const TREChar d = GetChar(reg_exp_str_, position_);
      if (d == 0) throw ERegExpParser(kNeedRightBracket, position_);
      if (d == '^') return tk_NegClassOpen;
      UngetChar(reg_exp_str_, position_);
      return tk_ClassOpen;
    }
    case '\\':
      char_ = ReadEscape(reg_exp_str_, position_);
      return tk_Char;
    default:
      return tk_Char;
  }
}

TRETokenKind TREScanner::ScanClassToken() {
  TREChar a = GetChar(reg_exp_str_, position_);
  char_ = a;
  if (a == 0) throw ERegExpParser(kNeedRightBracket, position_);
  // A "]" as the first member closes the class; a literal one is written "\]".
  if (a == ']') return tk_ClassClose;
  // Decoded only after the test for "]", so an escaped bracket stays a member.
  if (a == '\\') a = ReadEscape(reg_exp_str_, position_);
  const TREChar b = GetChar(reg_exp_str_, position_);
  if (b == '-') {
    TREChar e = GetChar(reg_exp_str_, position_);
    if (e == 0) throw ERegExpParser(kNeedRightBracket, position_);
    if (e == ']') {
      // "a-]": the hyphen is an ordinary member, read again as the next token, then "]" closes.
      UngetChar(reg_exp_str_, position_);
      UngetChar(reg_exp_str_, position_);
      char_ = a;
      return tk_Char;
    }
    if (e == '\\') e = ReadEscape(reg_exp_str_, position_);
    // Compares decoded codes; "a-a" passes as a range of one code, "z-a" (0x7A, 0x61) throws.
    if (e < a) throw ERegExpParser(kBadCharRange, position_);
    char_ = a;
    range_end_ = e;
    return tk_Range;
  }
  if (b == 0) throw ERegExpParser(kNeedRightBracket, position_);
  // The next call reads b again, as a member or as the closing "]".
  UngetChar(reg_exp_str_, position_);
  char_ = a;
  return tk_Char;
}

}  // namespace regex
