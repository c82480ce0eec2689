// Character reading, escape decoding and quoting for code page 932 byte strings.
#include "regex/re_char.h"

#include <algorithm>
#include <cstddef>

#include "regex/messages.h"

namespace regex {

ERegExpParser::ERegExpParser(const std::string& msg, int error_pos)
    : std::runtime_error(msg), error_pos_(static_cast<std::uint16_t>(error_pos)) {}

TREChar GetChar(std::string_view str, int& index) {
  if (index < 1 || index > static_cast<int>(str.size())) return 0;
  const auto lead = static_cast<unsigned char>(str[index - 1]);
  if (!IsLeadByte(lead)) {
    index += 1;
    return lead;
  }
  // The position names the lead byte itself, not the missing trail byte.
  if (index == static_cast<int>(str.size())) throw ERegExpParser(kBadDoubleByte, index);
  const auto trail = static_cast<unsigned char>(str[index]);
  index += 2;
  return static_cast<TREChar>(lead << 8 | trail);
}

void UngetChar(std::string_view str, int& index) {
  if (index <= 1) return;
  // Never look at bytes beyond the string, whatever position the caller holds.
  index = std::min(index, static_cast<int>(str.size()) + 1);
  if (index == 2) {
    index = 1;
    return;
  }
  index -= IsTrailByte(str.data(), str.data() + index - 2) ? 2 : 1;
}

TREChar GetCharFromPtr(const char*& p) {
  const auto lead = static_cast<unsigned char>(*p);
  if (lead == 0) return 0;
  const auto trail = static_cast<unsigned char>(p[1]);
  // A lead byte right before the terminator stands alone: reading its partner would pass the end.
  if (!IsLeadByte(lead) || trail == 0) {
    p += 1;
    return lead;
  }
  p += 2;
  return static_cast<TREChar>(lead << 8 | trail);
}

std::string CharToStr(TREChar code) {
  const auto high = static_cast<unsigned char>(code >> 8);
  const auto low = static_cast<char>(code & 0xFF);
  if (IsLeadByte(high)) return std::string{static_cast<char>(high), low};
  return std::string(1, low);
}

int HexDigitValue(TREChar code) {
  if (code >= '0' && code <= '9') return code - '0';
  if (code >= 'A' && code <= 'F') return code - 'A' + 10;
  if (code >= 'a' && code <= 'f') return code - 'a' + 10;
  return -1;
}

int OctDigitValue(TREChar code) { return code >= '0' && code <= '7' ? code - '0' : -1; }

TREChar ReadEscape(std::string_view str, int& index) {
  const TREChar c = GetChar(str, index);
  switch (c) {
    case 0:
      throw ERegExpParser(kCharAfterBackslash, index);
    case 'b':
      return 8;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'x':
      return ReadHexCode(str, index);
    default:
      break;
  }
  if (OctDigitValue(c) >= 0) {
    UngetChar(str, index);
    return ReadOctCode(str, index);
  }
  return c;
}

namespace {

// Reads one to most digits at index, of the base whose digits digit_value tells; throws
// ERegExpParser(error) when there is none, or at the digit that takes the value past 0xFFFF. A digit
// beyond most is left for the caller.
TREChar ReadDigits(std::string_view str, int& index, int (*digit_value)(TREChar), unsigned base, int most,
                   const char* error) {
  unsigned value = 0;
  int count = 0;
  TREChar c = GetChar(str, index);
  int digit = digit_value(c);
  while (c != 0 && digit >= 0 && count < most) {
    const unsigned next = value * base + static_cast<unsigned>(digit);
    if (next > 0xFFFF) throw ERegExpParser(error, index);
    value = next;
    ++count;
    c = GetChar(str, index);
    digit = digit_value(c);
  }
  if (count == 0) throw ERegExpParser(error, index);
  if (c != 0) UngetChar(str, index);
  return static_cast<TREChar>(value);
}

}  // namespace

TREChar ReadHexCode(std::string_view str, int& index) {
  // At most four digits, which never pass 0xFFFF: a fifth one is left for the caller, so "\x12345" is
  // 0x1234 then "5".
  return ReadDigits(str, index, HexDigitValue, 16, 4, kBadHexCode);
}

TREChar ReadOctCode(std::string_view str, int& index) {
  return ReadDigits(str, index, OctDigitValue, 8, 6, kBadOctCode);
}

std::string QuoteMetaChars(std::string_view str) {
  std::string result;
  int index = 1;
  // Whole codes are compared, so a double-byte character with trail byte 0x5C or 0x7C stays as is.
  for (TREChar c = GetChar(str, index); c != 0; c = GetChar(str, index)) {
    if (std::find(MetaChars.begin(), MetaChars.end(), c) != MetaChars.end()) result += '\\';
    result += CharToStr(c);
  }
  return result;
}

}  // namespace regex
