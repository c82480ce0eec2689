// Quoting of names for line output; see shown_name.h.
#include "batch/shown_name.h"

namespace batch {

namespace {

// Returns the number of bytes of the control character at text[pos] (1, or 2 for U+0080 to U+009F in
// UTF-8), or 0 when none begins there.
std::size_t ControlLength(std::string_view text, std::size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x20 || b == 0x7F) return 1;
  if (b == 0xC2 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

// Appends the escape of one byte of a control character.
void AppendEscape(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  switch (b) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
  }
}

// Returns true when text holds a control character.
bool HasControl(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (ControlLength(text, pos) != 0) return true;
  }
  return false;
}

// Returns text with its control characters escaped; with quoted, also a backslash before each '"' and '\'.
std::string Escape(std::string_view text, bool quoted) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t control = ControlLength(text, pos);
    if (control != 0) {
      for (std::size_t i = 0; i < control; ++i) AppendEscape(out, static_cast<unsigned char>(text[pos + i]));
      pos += control;
      continue;
    }
    if (quoted && (text[pos] == '"' || text[pos] == '\\')) out += '\\';
    out += text[pos++];
  }
  return out;
}

}  // namespace

std::string QuoteName(std::string_view name) {
  if (!HasControl(name) && (name.empty() || name.front() != '"')) return std::string(name);
  return '"' + Escape(name, true) + '"';
}

std::string EscapeControls(std::string_view text) {
  if (!HasControl(text)) return std::string(text);
  return Escape(text, false);
}

}  // namespace batch
