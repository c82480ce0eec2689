// The CR LF rewrite and the literal search of text replacement.
#include "batch/line_text.h"

namespace batch {

bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string JoinCrLf(std::string_view text) {
  std::string out;
  // Most files end their lines with LF or CR LF; room for a few extra CRs avoids regrowing.
  out.reserve(text.size() + text.size() / 32 + 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) {
      out.append(text.substr(pos));
      out.append("\r\n");
      break;
    }
    out.append(text.substr(pos, brk - pos));
    out.append("\r\n");
    pos = brk + 1;
    if (text[brk] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return out;
}

std::string ReplacePlain(std::string_view text, std::string_view search, std::string_view replacement,
                         int& count) {
  count = 0;
  if (search.empty()) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  std::size_t pos = 0;
  // pos always stands on the first byte of a character, so a match can only begin there.
  while (pos + search.size() <= text.size()) {
    if (text[pos] == search[0] && text.compare(pos, search.size(), search) == 0) {
      out.append(text.substr(copied, pos - copied));
      out.append(replacement);
      pos += search.size();
      copied = pos;
      ++count;
      continue;
    }
    pos += IsCp932LeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
  }
  if (count == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace batch
