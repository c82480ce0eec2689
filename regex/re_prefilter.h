// Scans that find where a match may begin without running an automaton: positions whose byte and the
// byte after it form one of a set of pairs, and occurrences of one plain byte string, found through
// two of its rarest bytes.
//
// Both look at bytes only; whether a position found begins a character is for the caller to tell.
// They step 32 bytes at a time with AVX2 where the processor has it, and byte by byte elsewhere, with
// the same results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace regex {

// Returns how common the byte is in code page 932 text, from 0 (rare) to 255 (common): a fixed
// estimate from the layout of the code page and from letter frequencies, the same for every text.
int ByteFrequency(std::uint8_t byte);

// Positions whose byte pair (t[r], t[r + 1]) is one of a set of allowed pairs.
class BytePairScanner {
 public:
  // Starts with no pair allowed.
  BytePairScanner() { Clear(); }

  // Forgets every pair.
  void Clear();
  // Allows the pair (first, second).
  void Allow(std::uint8_t first, std::uint8_t second);
  // Returns true when the pair (first, second) is allowed.
  bool Allowed(std::uint8_t first, std::uint8_t second) const {
    const std::size_t bit = static_cast<std::size_t>(first) << 8 | second;
    return (pairs_[bit >> 6] >> (bit & 63) & 1) != 0;
  }
  // Prepares the scan once the pairs are set; Find may be called only after it.
  void Finish();
  // Returns the first position r in [from, limit) whose pair is allowed, or limit; the byte at limit
  // must be readable.
  std::size_t Find(const std::uint8_t* t, std::size_t from, std::size_t limit) const;

 private:
  // Bit first * 256 + second is set for an allowed pair.
  std::array<std::uint64_t, 1024> pairs_{};
  // The bytes that begin an allowed pair.
  std::array<std::uint8_t, 256> first_{};
  // The bytes that end an allowed pair.
  std::array<std::uint8_t, 256> second_{};
  // The number of bytes in first_; the single one when it is 1.
  int first_count_ = 0;
  // The byte that begins every allowed pair, when there is only one.
  std::uint8_t only_first_ = 0;
  // True when every byte ends an allowed pair, so only the first byte is tested.
  bool any_second_ = false;
  // For the vector test of first_ and second_: per low nibble, the high nibbles 0-7 and 8-15 that
  // are members, as bit masks.
  alignas(16) std::array<std::uint8_t, 16> first_low_{};
  alignas(16) std::array<std::uint8_t, 16> first_high_{};
  alignas(16) std::array<std::uint8_t, 16> second_low_{};
  alignas(16) std::array<std::uint8_t, 16> second_high_{};
};

// Occurrences of one plain byte string.
class LiteralScanner {
 public:
  // Prepares the search for needle, which is not empty.
  explicit LiteralScanner(std::string needle);

  // Returns the first position r >= from at which t[0, n) holds the string, or n when there is none.
  std::size_t Find(const std::uint8_t* t, std::size_t n, std::size_t from) const;
  // The string searched for.
  const std::string& Needle() const { return needle_; }

 private:
  // The string.
  std::string needle_;
  // Offsets of the two rarest bytes of the string, compared first (equal for a one-byte string).
  std::size_t rare1_ = 0;
  std::size_t rare2_ = 0;
};

}  // namespace regex
