// Conversion between UTF-8 and code page 932 on Windows, through WideCharToMultiByte and
// MultiByteToWideChar on code page 932 named explicitly (the ANSI code page may be another), without best
// fit: a character that the code page lacks is refused, never replaced by a similar one.
#include "platform/codepage.h"
#include "platform/codepage_backend.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

using codepage_backend::IsLeadByte;
using codepage_backend::IsTrailByte;
using codepage_backend::kReplacement;

constexpr UINT kCodePage = 932;

// Appends the code page 932 code of wide (one character) to out; false when the code page lacks it.
bool EncodeCharacter(std::wstring_view wide, std::string& out) {
  char buffer[8];
  BOOL used_default = FALSE;
  const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                       buffer, sizeof buffer, nullptr, &used_default);
  if (size <= 0 || used_default) return false;
  out.append(buffer, static_cast<std::size_t>(size));
  return true;
}

// Returns the length of the UTF-8 sequence that starts with lead (the text is well-formed).
std::size_t SequenceLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Returns the UTF-8 of the character that bytes (one or two) stand for, or "" when they stand for none.
std::string DecodeCharacter(std::string_view bytes) {
  wchar_t wide[4];
  const int size = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                       wide, 4);
  return size > 0 ? win32::Narrow(std::wstring_view(wide, static_cast<std::size_t>(size))) : std::string();
}

}  // namespace

namespace codepage_backend {

std::size_t Encode(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(lead);
    if (!EncodeCharacter(win32::Widen(utf8.substr(i, length)), out)) return i;
    i += length;
  }
  return std::string_view::npos;
}

}  // namespace codepage_backend

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size());
  for (std::size_t i = 0; i < cp932.size();) {
    const auto byte = static_cast<unsigned char>(cp932[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // A lead byte with a proper second byte is one character, with a code or without; anything else is a
    // stray byte, and the byte after it is read afresh. The bytes 80, A0 and FD to FF stand for nothing,
    // as in the C library's table, whatever extensions the system's own table has for them.
    const bool pair = i + 1 < cp932.size() && IsLeadByte(byte) && IsTrailByte(static_cast<unsigned char>(cp932[i + 1]));
    const bool single = byte >= 0xA1 && byte <= 0xDF;
    const std::string character = pair || single ? DecodeCharacter(cp932.substr(i, pair ? 2 : 1)) : std::string();
    out += character.empty() ? std::string(kReplacement) : character;
    i += pair ? 2 : 1;
  }
  return out;
}

}  // namespace platform
