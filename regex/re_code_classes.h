// CodeClasses: the character classes of one pattern, and reading them from a text.
//
// The codes 1..kHighestTextCode are cut at every boundary of a label of the NFA, so that every label
// holds a class whole or not at all; codes that no label holds share class 0, and CR and LF always stand
// alone, as the searches must tell them from other codes. Classes are numbered in the order of their
// codes. A text is read as the match core reads it: a lead byte with the byte after it is one code, and
// a lead byte as the text's last byte is a one-byte code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "regex/re_char.h"
#include "regex/re_fast_nfa.h"

namespace regex {

// Per byte: 1 when it begins a double-byte character.
inline constexpr std::array<std::uint8_t, 256> kLeadTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    table[static_cast<std::size_t>(b)] = IsLeadByte(static_cast<unsigned char>(b));
  return table;
}();

// The classes of codes of one pattern.
struct CodeClasses {
  // Cuts the codes at every label boundary of nfa.
  explicit CodeClasses(const FastNfa& nfa);

  // Returns the class of the character at q, which is before the text's last byte, and its length in
  // len; without a branch, as text mixes both kinds of character unpredictably.
  std::uint32_t ReadInside(const std::uint8_t* t, std::size_t q, std::size_t& len) const {
    const std::uint32_t b = t[q];
    const std::uint32_t two = kLeadTable[b];
    len = 1 + two;
    return cls[b << (8 * two) | (t[q + 1] & (0u - two))];
  }
  // Returns the class of the character at q < n, and its length in len.
  std::uint32_t Read(const std::uint8_t* t, std::size_t q, std::size_t n, std::size_t& len) const {
    if (q + 1 < n) return ReadInside(t, q, len);
    len = 1;
    return cls[t[q]];
  }
  // Returns the class of the code.
  std::uint32_t Of(std::size_t code) const { return cls[code]; }
  // Returns the bytes that begin a character of a class not marked in stays, unless the sum of their
  // ByteFrequency estimates passes cost_limit (then nothing).
  std::optional<std::array<std::uint8_t, 256>> BytesLeaving(const std::vector<std::uint8_t>& stays,
                                                            int cost_limit) const;

  // The number of classes.
  int count = 1;
  // Frees a table taken from calloc.
  struct FreeTable {
    void operator()(std::uint16_t* table) const { std::free(table); }
  };
  // Class of every code: single bytes at their value, double-byte codes at lead * 256 + trail. It
  // comes zeroed from calloc, which takes fresh pages for a table this large, so that only the entries
  // of classes other than 0 are written: making the table costs nothing for codes that no label
  // holds, which keeps a compile cheap.
  std::unique_ptr<std::uint16_t[], FreeTable> cls;
  // Per class, its first code.
  std::vector<TREChar> rep;
  // The classes of LF and CR.
  std::uint32_t lf = 0;
  std::uint32_t cr = 0;
};

// Returns true when the byte at r is the second byte of a character, given that b begins one.
inline bool InCharacter(const std::uint8_t* t, std::size_t b, std::size_t r) {
  return IsTrailByte(reinterpret_cast<const char*>(t + b), reinterpret_cast<const char*>(t + r));
}

// Returns the first character boundary at or after q (a boundary) that finder finds, or where the
// text's last byte begins (or the end, when that byte is the second of a character). The last byte is
// left to the reader: a lead byte there is a one-byte code. A position found may be the second byte of
// a character whose first byte the finder passed over, and then that character is of no interest
// either; the bytes before it tell, looking back no further than the last boundary known.
template <typename Finder>
std::size_t FindAtBoundary(const Finder& finder, const std::uint8_t* t, std::size_t q, std::size_t n) {
  const std::size_t limit = n - 1;
  std::size_t bound = q;
  std::size_t from = q;
  while (from < limit) {
    // The last byte itself may be a second byte too.
    const std::size_t r = finder.Find(t, from, limit);
    if (!InCharacter(t, bound, r)) return r;
    bound = from = r + 1;
  }
  return from;
}

}  // namespace regex
