// The converter's part that is the same on every system: checking typed UTF-8, the look-alike characters,
// and the messages of a refusal.
//
// Japanese input methods on Linux and macOS type a few characters that look like ones of code page 932 but
// are other code points (U+301C wave dash for U+FF5E, U+2212 minus for U+FF0D, ...). Windows' own table
// refuses them, the C library's maps them; the program maps them alike on every system, by the table
// below, to the code that the user means, so that a pattern typed on one system finds the same text on
// the other.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/codepage_backend.h"
#include "platform/messages.h"

namespace platform {

namespace {

// A character that code page 932 holds only as its look-alike, and the code of that look-alike.
struct LookAlike {
  char32_t code;
  const char* cp932;
};
constexpr LookAlike kLookAlikes[] = {
    {0x00A2, "\x81\x91"},  // ¢ cent sign, as ￠ U+FFE0
    {0x00A3, "\x81\x92"},  // £ pound sign, as ￡ U+FFE1
    {0x00A5, "\x5C"},      // ¥ yen sign, as the byte 5C that Japanese fonts show as a yen sign
    {0x00AC, "\x81\xCA"},  // ¬ not sign, as ￢ U+FFE2
    {0x2014, "\x81\x5C"},  // — em dash, as ― U+2015
    {0x2016, "\x81\x61"},  // ‖ double vertical line, as ∥ U+2225
    {0x203E, "\x7E"},      // ‾ overline, as the byte 7E that JIS X 0201 gives an overline
    {0x2212, "\x81\x7C"},  // − minus sign, as － U+FF0D
    {0x301C, "\x81\x60"},  // 〜 wave dash, as ～ U+FF5E
};

// Returns the length of the well-formed UTF-8 sequence at the start of text (1 to 4), or 0 when it is not
// one: overlong forms, surrogates and code points above U+10FFFF are refused. Stores the code point in code.
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Returns the code page 932 code of a look-alike character, or null for any other character.
const char* LookAlikeCode(char32_t code) {
  for (const LookAlike& look_alike : kLookAlikes) {
    if (look_alike.code == code) return look_alike.cp932;
  }
  return nullptr;
}

// Converts a run of characters without look-alikes through the system's converter; throws naming the
// first character that the code page cannot hold.
void EncodeRun(std::string_view run, std::string& out) {
  const std::size_t failed = codepage_backend::Encode(run, out);
  if (failed == std::string_view::npos) return;
  char32_t code = 0;
  const std::size_t length = Utf8Sequence(run.substr(failed), code);
  char name[32];
  std::snprintf(name, sizeof name, "(U+%04X)", static_cast<unsigned>(code));
  throw ECodePageError(
      msg::FormatMessage(msg::kNotInCodePage, "「" + std::string(run.substr(failed, length)) + "」" + name));
}

// Appends bytes to out as \xNN each.
void AppendEscaped(std::string_view bytes, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
}

// Returns the bytes of the character of code page 932 that begins text (not empty): a lead byte with a
// proper second byte is one character, as the converter reads it, anything else one byte.
std::size_t UnitLength(std::string_view text) {
  const bool pair = text.size() >= 2 && codepage_backend::IsLeadByte(static_cast<unsigned char>(text[0])) &&
                    codepage_backend::IsTrailByte(static_cast<unsigned char>(text[1]));
  return pair ? 2 : 1;
}

// Appends the run of characters cp932, each beginning with a byte of 0x80 or more, decoded for a line:
// the converter gives one code point for each character, U+FFFD for one without a character.
void AppendShownRun(std::string_view run, std::string& out) {
  const std::string decoded = Cp932ToUtf8(run);
  std::size_t at = 0;
  for (std::size_t i = 0; i < run.size();) {
    const std::size_t length = UnitLength(run.substr(i));
    char32_t code = 0;
    const std::size_t got = at < decoded.size() ? Utf8Sequence(std::string_view(decoded).substr(at), code) : 0;
    const bool shown = got != 0 && code != 0xFFFD && !(code >= 0x80 && code <= 0x9F);
    if (shown) {
      out.append(decoded, at, got);
    } else {
      AppendEscaped(run.substr(i, length), out);
    }
    at += got;
    i += length;
  }
}

}  // namespace

std::string Cp932ToShownLine(std::string_view cp932) {
  std::string out;
  AppendCp932ShownLine(cp932, out);
  return out;
}

void AppendCp932ShownLine(std::string_view cp932, std::string& out) {
  for (std::size_t i = 0; i < cp932.size();) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\t') || b == 0x7F) {
        AppendEscaped(cp932.substr(i, 1), out);
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    // Characters that are not ASCII go to the converter together, a run at a time.
    std::size_t end = i;
    while (end < cp932.size() && static_cast<unsigned char>(cp932[end]) >= 0x80) {
      end += UnitLength(cp932.substr(end));
    }
    end = std::min(end, cp932.size());
    AppendShownRun(cp932.substr(i, end - i), out);
    i = end;
  }
}

std::string Utf8ToCp932(std::string_view utf8) {
  // Checking the UTF-8 first means that any later refusal by the converter is a character the code page
  // lacks.
  std::string out;
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8Sequence(utf8.substr(i), code);
    if (length == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(utf8[i]));
      throw ECodePageError(msg::FormatMessage(msg::kBadUtf8, hex));
    }
    i += length;
  }
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8Sequence(utf8.substr(i), code);
    if (const char* look_alike = LookAlikeCode(code)) {
      EncodeRun(utf8.substr(run_start, i - run_start), out);
      out += look_alike;
      run_start = i + length;
    }
    i += length;
  }
  EncodeRun(utf8.substr(run_start), out);
  return out;
}

std::optional<std::string> Utf8FileToCp932(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8Sequence(utf8.substr(i), code);
    if (length == 0) return std::nullopt;
    i += length;
  }
  std::string out;
  out.reserve(utf8.size());
  if (codepage_backend::Encode(utf8, out) != std::string_view::npos) return std::nullopt;
  // A character the converter maps to a code that reads back as another (U+00A5 to the byte 5C on some
  // systems) would change the file where nothing was replaced.
  if (Cp932ToUtf8(out) != utf8) return std::nullopt;
  return out;
}

std::optional<std::string> Cp932ToUtf8File(std::string_view cp932) {
  std::string utf8 = Cp932ToUtf8(cp932);
  std::string back;
  back.reserve(cp932.size());
  if (codepage_backend::Encode(utf8, back) != std::string_view::npos || back != cp932) return std::nullopt;
  return utf8;
}

}  // namespace platform
