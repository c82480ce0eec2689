// Conversion between UTF-8 and code page 932 on Linux, through the C library's iconv ("CP932", the Windows
// variant of Shift-JIS with the NEC and IBM extensions).
//
// The C library's table already gives the canonical code for characters that the code page holds twice (NEC
// row 13 before the IBM extensions, the IBM extensions before their NEC-selected copies).
#include <iconv.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/codepage_backend.h"
#include "platform/messages.h"

namespace platform {

namespace {

using codepage_backend::IsLeadByte;
using codepage_backend::IsTrailByte;
using codepage_backend::kReplacement;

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

namespace codepage_backend {

std::size_t Encode(std::string_view utf8, std::string& out) {
  Converter converter("CP932", "UTF-8");
  if (!converter.Ok()) throw ECodePageError(msg::kNoConverter);
  std::string_view in = utf8;
  if (Convert(converter, in, out) != 0) return utf8.size() - in.size();
  return std::string_view::npos;
}

}  // namespace codepage_backend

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
