// Characters of code page 932 byte strings, as the engine sees them, and the syntax-error exception.
//
// A TREChar is a single byte, or lead * 256 + trail for a double-byte character; 0 means "no more
// input". Pattern positions are 1-based byte indices: a reader's position names the next byte to read
// and is the length plus one at the end. Lead bytes are those of code page 932 (0x81-0x9F, 0xE0-0xFC),
// decided from the byte value alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace regex {

// The engine's 16-bit character code.
using TREChar = std::uint16_t;

// The codes that QuoteMetaChars protects with a backslash; the hyphen is not among them.
inline constexpr std::array<TREChar, 12> MetaChars = {'^', '(', '|', ')', '+', '*',
                                                      '?', '.', '[', ']', '$', '\\'};

// A syntax error in a pattern or a replacement template; what() is the message shown to the user.
class ERegExpParser : public std::runtime_error {
 public:
  // Stores the message and the position, which wraps modulo 65536.
  ERegExpParser(const std::string& msg, int error_pos);
  // Returns the 1-based byte position at which the error was found.
  std::uint16_t ErrorPos() const { return error_pos_; }

 private:
  std::uint16_t error_pos_;
};

// The values that begin a double-byte character in code page 932: two ranges, each its first value and
// how many follow from it.
struct LeadByteRange {
  unsigned char first;
  unsigned char count;
};
inline constexpr LeadByteRange kLeadByteRanges[2] = {{0x81, 0x1F}, {0xE0, 0x1D}};

// Returns true if the byte value begins a double-byte character in code page 932: the one rule of the
// engine and of batch/, written as two unsigned range tests so that it compiles without branches.
constexpr bool IsLeadByte(unsigned char byte) {
  return static_cast<unsigned>(byte - kLeadByteRanges[0].first) < kLeadByteRanges[0].count ||
         static_cast<unsigned>(byte - kLeadByteRanges[1].first) < kLeadByteRanges[1].count;
}

// Returns the character at index and advances index past it; 0 when index is outside str.
// Throws ERegExpParser(kBadDoubleByte) when a lead byte is the last byte of str.
TREChar GetChar(std::string_view str, int& index);
// Moves index back to the start of the character that ends just before it.
void UngetChar(std::string_view str, int& index);
// Returns true if the byte at p is the second byte of a double-byte character of the string starting
// at start (or of any text in which start begins a character); decided from the run of lead-byte values
// directly before p, looking at no byte before start.
inline bool IsTrailByte(const char* start, const char* p) {
  if (p == start) return false;
  const char* q = p - 1;
  while (q != start && IsLeadByte(static_cast<unsigned char>(*q))) --q;
  // A byte that is not a lead byte always ends a character, so the lead-byte values after it pair up
  // as lead and trail. The first byte of the string also begins a character, so when the run reaches
  // it and it is a lead byte it belongs to the run: "\x83\x41" has a trail byte at offset 1.
  std::ptrdiff_t run = p - q - 1;
  if (q == start && IsLeadByte(static_cast<unsigned char>(*start))) ++run;
  return run % 2 == 1;
}
// Returns the character at p in a zero-terminated text and advances p past it; 0 at the terminator,
// where p stays. A lead byte directly before the terminator is delivered as a one-byte code (its byte
// value) and p advances by one, so p never passes the terminator and the next read returns 0.
TREChar GetCharFromPtr(const char*& p);
// Returns the bytes of a code: two when its high byte is a lead byte, else only its low byte.
std::string CharToStr(TREChar code);
// Returns 0-15 for an ASCII hexadecimal digit, else -1.
int HexDigitValue(TREChar code);
// Returns 0-7 for an ASCII octal digit, else -1.
int OctDigitValue(TREChar code);
// Decodes the escape whose backslash ends just before index; advances index past it.
// Throws ERegExpParser when nothing follows the backslash or a numeric escape is malformed.
TREChar ReadEscape(std::string_view str, int& index);
// Reads one to four hexadecimal digits at index (just after "\x"); throws ERegExpParser(kBadHexCode).
TREChar ReadHexCode(std::string_view str, int& index);
// Reads one to six octal digits at index, value at most 0xFFFF; throws ERegExpParser(kBadOctCode).
TREChar ReadOctCode(std::string_view str, int& index);
// Returns str with a backslash put before every character whose whole code is one of MetaChars.
std::string QuoteMetaChars(std::string_view str);

}  // namespace regex
