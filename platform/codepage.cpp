// Conversion between UTF-8 and code page 932 through the C library's iconv ("CP932", the Windows variant of
// Shift-JIS with the NEC and IBM extensions).
//
// The C library's table already gives the canonical code for characters that the code page holds twice (NEC
// row 13 before the IBM extensions, the IBM extensions before their NEC-selected copies), and maps a few
// look-alikes that Japanese input methods produce (U+301C wave dash, U+2212 minus sign, U+00A5 yen sign) to
// the codes that users mean by them.
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/messages.h"

namespace platform {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// One iconv conversion descriptor, closed at the end of the scope.
class Converter {
 public:
  // Opens the conversion from "from" to "to"; a missing conversion is a broken installation.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Returns true when the conversion is available.
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // The descriptor, for iconv().
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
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

// Returns whether b can start a double-byte character of code page 932.
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Returns whether b can be the second byte of a double-byte character of code page 932.
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Runs iconv over in, appending to out; stops at the end of the input or at the first byte it cannot take,
// and returns errno's value for that stop (0 at the end).
int Convert(const Converter& converter, std::string_view& in, std::string& out) {
  char buffer[4096];
  while (!in.empty()) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t result = iconv(converter.get(), &src, &src_left, &dst, &dst_left);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    out.append(buffer, sizeof buffer - dst_left);
    in.remove_prefix(in.size() - src_left);
    if (error != 0 && error != E2BIG) return error;
  }
  return 0;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  // Checking the UTF-8 first means that any later refusal by iconv is a character the code page lacks.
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
  Converter converter("CP932", "UTF-8");
  if (!converter.Ok()) throw ECodePageError(msg::kNoConverter);
  std::string out;
  std::string_view in = utf8;
  if (Convert(converter, in, out) != 0) {
    char32_t code = 0;
    const std::size_t length = in.empty() ? 0 : Utf8Sequence(in, code);
    char name[32];
    std::snprintf(name, sizeof name, "(U+%04X)", static_cast<unsigned>(code));
    throw ECodePageError(
        msg::FormatMessage(msg::kNotInCodePage, "「" + std::string(in.substr(0, length)) + "」" + name));
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  Converter converter("UTF-8", "CP932");
  std::string out;
  if (!converter.Ok()) {
    out.reserve(cp932.size());
    for (const char c : cp932) out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : kReplacement;
    return out;
  }
  std::string_view in = cp932;
  while (!in.empty()) {
    if (Convert(converter, in, out) == 0) break;
    // A lead byte with a proper second byte is one character without a code, so both bytes go together;
    // anything else is a stray byte, and the byte after it is read afresh.
    const auto lead = static_cast<unsigned char>(in[0]);
    const bool pair = in.size() >= 2 && IsLeadByte(lead) && IsTrailByte(static_cast<unsigned char>(in[1]));
    out += kReplacement;
    in.remove_prefix(pair ? 2 : 1);
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace platform
