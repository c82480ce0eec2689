// TREScanner: cuts a pattern into tokens, one per GetToken call.
//
// Outside a bracket expression the metacharacters are operators; inside one only "]", the range
// hyphen and the backslash mean something. The mode switches on at "[" or "[^" and off at "]".
// Every error is an ERegExpParser whose ErrorPos is the scanner's position when it was raised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "regex/re_char.h"

namespace regex {

// The kinds of token, numbered from 0 in this order; the preprocessor stores them as one byte each.
enum TRETokenKind : std::uint8_t {
  tk_Char,          // one literal character, or a backslash escape
  tk_Range,         // "a-z" inside brackets
  tk_Bar,           // "|"
  tk_LParen,        // "("
  tk_RParen,        // ")"
  tk_Star,          // "*"
  tk_Plus,          // "+"
  tk_QMark,         // "?"
  tk_ClassOpen,     // "["
  tk_NegClassOpen,  // "[^"
  tk_ClassClose,    // "]"
  tk_Dot,           // "."
  tk_LineHead,      // "^"
  tk_LineTail,      // "$"
  tk_End,           // end of the pattern
};
// The preprocessor's stored bytes depend on these values: new kinds go at the end.
static_assert(tk_Char == 0 && tk_ClassOpen == 8 && tk_End == 14, "token kinds keep their values");

// Reads tokens from a pattern; restartable on a new pattern with SetRegExpStr.
class TREScanner {
 public:
  // Starts on reg_exp_str at position 1, outside brackets.
  explicit TREScanner(std::string_view reg_exp_str);
  virtual ~TREScanner() = default;
  TREScanner(const TREScanner&) = delete;
  TREScanner& operator=(const TREScanner&) = delete;

  // Restarts on str at position 1, outside brackets.
  void SetRegExpStr(std::string_view str);
  // Reads the next token, stores it in Token, Char and RangeEnd, and returns its kind.
  TRETokenKind GetToken();

  // The pattern being read.
  const std::string& RegExpStr() const { return reg_exp_str_; }
  // The 1-based position of the next byte to read.
  int Position() const { return position_; }
  // The kind of the token last read.
  TRETokenKind Token() const { return token_; }
  // The character of a tk_Char, the first code of a tk_Range, else the first character read.
  TREChar Char() const { return char_; }
  // The last code of the last tk_Range; other tokens leave it unchanged.
  TREChar RangeEnd() const { return range_end_; }
  // Returns true between an opening bracket token and the closing bracket token.
  bool InClass() const { return in_class_; }

 protected:
  // Returns one token read outside brackets.
  virtual TRETokenKind ScanToken();
  // Returns one token read inside brackets: tk_Char, tk_Range or tk_ClassClose.
  virtual TRETokenKind ScanClassToken();

  // The pattern (code page 932 bytes).
  std::string reg_exp_str_;
  // The 1-based position of the next byte to read.
  int position_ = 1;
  // The kind of the token last read.
  TRETokenKind token_ = tk_End;
  // See Char().
  TREChar char_ = 0;
  // See RangeEnd().
  TREChar range_end_ = 0;
  // True inside a bracket expression.
  bool in_class_ = false;
};

}  // namespace regex
