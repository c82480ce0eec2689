// Dumps of parse trees and the code page 932 conversion for tests.
#include "tests/support/re_dump.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

using regex::TRENode;

std::string DumpCode(regex::TREChar code) {
  // The range starts above the space, which is therefore written as 0x20. Braces and the hyphen
  // are part of the dump's own notation, so as codes they appear in hex: '-' becomes 0x2D.
  if (code >= 0x21 && code <= 0x7E && code != '{' && code != '}' && code != '-' && code != '`') {
    return std::string(1, static_cast<char>(code));
  }
  // Four hex digits take seven bytes with the prefix and the terminator, so 0xFFFF fits.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(code));
  return buffer;
}

namespace {

// Returns the codes of a range as "a" or "a-z".
std::string DumpCodes(const TRENode& node) {
  if (node.StartCode == node.EndCode) return DumpCode(node.StartCode);
  return DumpCode(node.StartCode) + "-" + DumpCode(node.EndCode);
}

}  // namespace

// Recurses from the node down, left operand before right. The braces alone separate operands: a
// union of a and a closure over b gives alt{lit{a}star{lit{b}}}.
std::string DumpTree(const TRENode* node) {
  if (node == nullptr) return "null";
  switch (node->Kind) {
    case regex::nk_Range:
      return (node->StartCode == node->EndCode ? "lit{" : "rng{") + DumpCodes(*node) + "}";
    case regex::nk_LineHead:
      return "head{" + DumpCode(node->StartCode) + "}";
    case regex::nk_LineTail:
      return "tail{" + DumpCode(node->StartCode) + "}";
    case regex::nk_Concat:
      return "cat{" + DumpTree(node->Left) + DumpTree(node->Right) + "}";
    case regex::nk_Union:
      return "alt{" + DumpTree(node->Left) + DumpTree(node->Right) + "}";
    case regex::nk_Closure:
      // A closure has one operand, held in Left; Right is not looked at.
      return "star{" + DumpTree(node->Left) + "}";
    case regex::nk_Empty:
      return "empty{}";
  }
  // Reached only when Kind holds none of the values above.
  return "?";
}

// An empty list gives an empty string; the separator goes before each leaf but the first.
std::string DumpLeaves(const regex::TRENodeList& leaves) {
  std::string result;
  for (const auto& leaf : leaves) {
    if (!result.empty()) result += ' ';
    result += DumpCodes(*leaf);
  }
  return result;
}

std::string Sjis(std::string_view utf8) {
  const std::string in(utf8);
#ifdef _WIN32
  // The test's own conversion, independent of the converter under test; code page 932 explicitly, so the
  // ANSI code page of the Windows that runs the tests does not matter.
  std::wstring wide(in.size() + 1, L'\0');
  // UTF-8 never yields more UTF-16 units than it has bytes, so the buffer suffices. The flag makes
  // malformed input fail instead of being replaced.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                                        wide.data(), static_cast<int>(wide.size()));
  // Zero units is also the result for empty input, which is not an error.
  if (units == 0 && !in.empty()) throw std::runtime_error("not UTF-8: " + in);
  std::string out(in.size() * 2 + 4, '\0');
  BOOL lost = FALSE;
  // Without best-fit mapping, a character that the code page lacks sets lost instead of turning
  // into a lookalike.
  const int bytes = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(),
                                        static_cast<int>(out.size()), nullptr, &lost);
  if ((bytes == 0 && units != 0) || lost) throw std::runtime_error("not convertible to CP932: " + in);
  out.resize(static_cast<std::size_t>(bytes));
  return out;
#else
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // iconv takes a pointer to non-const input, hence the copy.
  std::string copy(in);
  std::string out(in.size() * 2 + 4, '\0');
  char* in_ptr = copy.data();
  std::size_t in_left = copy.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  // iconv moves both pointers on and counts both remainders down as it converts.
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  // Closed before the result is checked, so the descriptor is released on the throwing path too.
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible to CP932: " + in);
  // What iconv left unused is cut off: a three-byte katakana gets a buffer of 10, leaves 8 and so
  // returns 2 bytes.
  out.resize(out.size() - out_left);
  return out;
#endif
}

}  // namespace testsupport
