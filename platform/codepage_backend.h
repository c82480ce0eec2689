// What codepage.cpp asks of each system's converter; for the platform layer's files only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::codepage_backend {

// Appends utf8, which is well-formed UTF-8, converted to code page 932 to out; stops at the first
// character that code page 932 cannot hold and returns its offset in utf8, or npos when all of it was
// converted. Throws ECodePageError when the system offers no converter.
std::size_t Encode(std::string_view utf8, std::string& out);

// Returns whether b can start a double-byte character of code page 932.
inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Returns whether b can be the second byte of a double-byte character of code page 932.
inline bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The UTF-8 of U+FFFD, which stands for bytes without a character.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace platform::codepage_backend
