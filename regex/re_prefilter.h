// Scans that find where a search has something to do without running an automaton: positions whose
// first bytes may begin a match (byte pairs, and third bytes per pair), positions whose byte is one of
// a set (the bytes that leave a state), and occurrences of one plain byte string, found through two of
// its rarest bytes.
//
// All look at bytes only; whether a position found begins a character is for the caller to tell.
// They step 32 bytes at a time with AVX2 where the processor has it, and byte by byte elsewhere, with
// the same results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace regex {

// Returns how common the byte is in code page 932 text, from 0 (rare) to 255 (common): a fixed
// estimate from the layout of the code page and from letter frequencies, the same for every text.
int ByteFrequency(std::uint8_t byte);

// Positions whose byte pair (t[r], t[r + 1]) is one of a set of allowed pairs, and whose third byte
// t[r + 2], where a pair limits it and the byte is before the scan's limit, is one of that pair's.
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
  // Allows after the pair (first, second) only the third bytes marked in thirds (1 for a byte that may
  // follow); false when too many different sets are given already, and then any third byte may.
  bool LimitThird(std::uint8_t first, std::uint8_t second, const std::array<std::uint8_t, 256>& thirds);
  // Prepares the scan once the pairs are set; Find may be called only after it.
  void Finish();
  // Returns the first position r in [from, limit) that the pairs and thirds allow, or limit; the byte
  // at limit must be readable.
  std::size_t Find(const std::uint8_t* t, std::size_t from, std::size_t limit) const;
  // Returns true when position r, below limit, is allowed.
  bool Candidate(const std::uint8_t* t, std::size_t r, std::size_t limit) const {
    if (!Allowed(t[r], t[r + 1])) return false;
    if (third_of_.empty() || r + 2 > limit) return true;
    const std::uint8_t set = third_of_[static_cast<std::size_t>(t[r]) << 8 | t[r + 1]];
    return set == 0 || third_sets_[set - 1u][t[r + 2]] != 0;
  }

 private:
  // Bit first * 256 + second is set for an allowed pair.
  std::array<std::uint64_t, 1024> pairs_{};
  // Per pair, 0 when any third byte may follow, else 1 + its index in third_sets_; empty while no
  // pair limits its third byte.
  std::vector<std::uint8_t> third_of_;
  // The sets of third bytes given, each once.
  std::vector<std::array<std::uint8_t, 256>> third_sets_;
  // The bytes that begin an allowed pair.
  std::array<std::uint8_t, 256> first_{};
  // The bytes that end an allowed pair.
  std::array<std::uint8_t, 256> second_{};
  // The number of bytes in first_; the single one when it is 1.
  int first_count_ = 0;
  // The byte that begins every allowed pair, when there is only one.
  std::uint8_t only_first_ = 0;
  // True when every first byte allows any second byte and no pair limits its third.
  bool any_second_ = false;
  // True when exactly one pair is allowed; only_first_ and only_second_ are its bytes.
  bool one_pair_ = false;
  std::uint8_t only_second_ = 0;
  // The vector test puts the first bytes into up to eight buckets, each with the second and third
  // bytes that its pairs allow; a byte at offset k (0-2) belongs to the buckets whose bits are set in
  // both nibble_[k][0][its low nibble] and nibble_[k][1][its high nibble]. The test passes more than
  // the pairs allow (never less), and Candidate decides.
  alignas(16) std::array<std::array<std::array<std::uint8_t, 16>, 2>, 3> nibble_{};
  // The number of offsets the vector test looks at: 1 to 3.
  int offsets_ = 1;
};

// Positions whose byte is one of a set of bytes.
class ByteSetScanner {
 public:
  // Prepares the scan for the bytes marked 1 in set.
  explicit ByteSetScanner(const std::array<std::uint8_t, 256>& set);

  // Returns the first position r in [from, limit) whose byte is in the set, or limit.
  std::size_t Find(const std::uint8_t* t, std::size_t from, std::size_t limit) const;
  // Sets bit i % 64 of masks[i / 64] exactly when t[i] is in the set, for i in [0, size); the bits from
  // size up to the next multiple of 64 are 0. Returns true when one of the bytes is zero (in the same
  // pass: a search that ends at a zero byte needs no scan of its own for it).
  bool Masks(const std::uint8_t* t, std::size_t size, std::uint64_t* masks) const;
  // Masks, and in the same pass sets the bits of leads for the bytes that have the value of a lead byte
  // (leads may be null).
  bool MasksWithLeads(const std::uint8_t* t, std::size_t size, std::uint64_t* masks, std::uint64_t* leads) const;

 private:
  // 1 for a byte of the set.
  std::array<std::uint8_t, 256> set_{};
  // The number of bytes in the set, and the byte when there is one.
  int count_ = 0;
  std::uint8_t only_ = 0;
  // True when the set is one range of consecutive bytes, [range_first_, range_first_ + span_]: a vector
  // tests it in three steps instead of the nibble tables' nine.
  bool range_ = false;
  std::uint8_t range_first_ = 0;
  std::uint8_t span_ = 0;
  // Per low nibble, the high nibbles 0-7 (low_) and 8-15 (high_) that make a byte of the set.
  alignas(16) std::array<std::uint8_t, 16> low_{};
  alignas(16) std::array<std::uint8_t, 16> high_{};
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
