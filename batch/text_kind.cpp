// Text kinds by byte-order mark and UTF-8 validity; see text_kind.h.
#include "batch/text_kind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace batch {

namespace {

// Every byte's top bit, and every byte's lowest bit, of a 64-bit word.
constexpr std::uint64_t kTopBits = 0x8080808080808080u;
constexpr std::uint64_t kLowBits = 0x0101010101010101u;

// Returns the word of the eight bytes at p, in whatever order the machine keeps them: the tests below
// look at every byte alike.
std::uint64_t WordAt(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Returns true when a byte of word is zero (exact: a borrow reaches a byte's top bit only through a zero
// byte below it, which is then found first).
bool HasZeroByte(std::uint64_t word) { return ((word - kLowBits) & ~word & kTopBits) != 0; }

// Returns the length of the longest start of [p, e) that is whole blocks of 32 ASCII bytes, and sets zero
// when one of its bytes is zero. Text is mostly ASCII between its non-ASCII characters, and UTF-8
// checks ASCII byte by byte for nothing: four words at a time keep the loop on wide steps.
std::size_t AsciiBlocks(const unsigned char* p, const unsigned char* e, bool& zero) {
  const unsigned char* const begin = p;
  bool zero_seen = false;
  for (; e - p >= 32; p += 32) {
    const std::uint64_t a = WordAt(p);
    const std::uint64_t b = WordAt(p + 8);
    const std::uint64_t c = WordAt(p + 16);
    const std::uint64_t d = WordAt(p + 24);
    if (((a | b | c | d) & kTopBits) != 0) break;
    zero_seen |= HasZeroByte(a) | HasZeroByte(b) | HasZeroByte(c) | HasZeroByte(d);
  }
  zero = zero || zero_seen;
  return static_cast<std::size_t>(p - begin);
}

}  // namespace

TextKind ByteOrderMarkKind(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return TextKind::kUtf8Bom;
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return TextKind::kUtf16;
  return TextKind::kShiftJis;
}

TextKind DetectTextKind(std::string_view bytes) {
  TextKindScanner scanner;
  scanner.Feed(bytes);
  return scanner.Kind();
}

TextKind DetectTextKind(std::string_view bytes, bool& zero_byte) {
  TextKindScanner scanner(true);
  scanner.Feed(bytes);
  zero_byte = scanner.ZeroByte();
  return scanner.Kind();
}

void TextKindScanner::Feed(std::string_view piece) {
  const int take = std::min<int>(3 - head_size_, static_cast<int>(piece.size()));
  std::copy_n(piece.data(), take, head_ + head_size_);
  head_size_ += take;
  // Where the bytes are known to be no UTF-8, only the zero bytes are left to look for.
  const std::size_t checked = invalid_ ? 0 : CheckUtf8(piece);
  if (find_zero_ && !zero_ && checked < piece.size()) {
    zero_ = std::memchr(piece.data() + checked, '\0', piece.size() - checked) != nullptr;
  }
}

TextKind TextKindScanner::Kind() const {
  const TextKind by_mark = ByteOrderMarkKind(std::string_view(head_, head_size_));
  if (by_mark != TextKind::kShiftJis) return by_mark;
  // A sequence cut off by the end of the file is no UTF-8 either.
  return !invalid_ && owed_ == 0 && non_ascii_ ? TextKind::kUtf8 : TextKind::kShiftJis;
}

std::size_t TextKindScanner::CheckUtf8(std::string_view piece) {
  // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
  const auto* const begin = reinterpret_cast<const unsigned char*>(piece.data());
  const unsigned char* const end = begin + piece.size();
  const unsigned char* p = begin;
  // The block in which the wide steps met a non-ASCII byte (or the short rest) goes byte by byte.
  const unsigned char* bytewise_until = begin;
  while (p < end) {
    if (owed_ == 0 && p >= bytewise_until) {
      p += AsciiBlocks(p, end, zero_);
      if (p == end) break;
      bytewise_until = p + 32;
    }
    const unsigned char byte = *p++;
    if (owed_ > 0) {
      if (byte < low_ || byte > high_) {
        invalid_ = true;
        return static_cast<std::size_t>(p - 1 - begin);
      }
      --owed_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (byte < 0x80) {
      zero_ = zero_ || byte == 0;
      continue;
    }
    non_ascii_ = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
      owed_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      owed_ = 2;
      if (byte == 0xE0) low_ = 0xA0;
      if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      owed_ = 3;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;
    } else {
      invalid_ = true;
      return static_cast<std::size_t>(p - 1 - begin);
    }
  }
  return piece.size();
}

}  // namespace batch
