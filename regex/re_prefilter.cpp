// Byte-pair and plain-string scans, with AVX2 steps chosen at run time.

#include "regex/re_prefilter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "regex/re_char.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZORVAN_X86 1
#endif

namespace regex {
namespace {

// The estimates behind ByteFrequency.
constexpr std::array<std::uint8_t, 256> kFrequency = [] {
  std::array<std::uint8_t, 256> f{};
  const auto set = [&f](int lo, int hi, int value) {
    for (int b = lo; b <= hi; ++b) f[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(value);
  };
  // Controls are rare but for the line ends and TAB; bytes no character uses are rarer still.
  set(0x00, 0x1F, 2);
  set(0x09, 0x09, 20);
  set(0x0A, 0x0A, 60);
  set(0x0D, 0x0D, 60);
  set(0x7F, 0x80, 1);
  set(0xFD, 0xFF, 1);
  set(0x20, 0x20, 200);
  // ASCII punctuation, digits and capitals; 0x40-0x7E are also second bytes of katakana and kanji.
  set(0x21, 0x2F, 15);
  set(0x2C, 0x2E, 45);
  set(0x30, 0x39, 60);
  set(0x3A, 0x3F, 15);
  set(0x40, 0x7E, 45);
  set(0x5C, 0x5C, 50);
  // Lower-case letters in the order of their frequency in English words.
  const char* const by_frequency = "etaoinsrhldcumfpgwybvkxjqz";
  for (int i = 0; by_frequency[i] != '\0'; ++i) {
    f[static_cast<std::size_t>(by_frequency[i])] = static_cast<std::uint8_t>(170 - i * 5);
  }
  // Lead bytes: symbols, hiragana and katakana, rare rows, and kanji; 0xA1-0xDF are half-width
  // katakana and second bytes of hiragana, 0xE0-0xFC second bytes as well.
  set(0x81, 0x81, 120);
  set(0x82, 0x82, 240);
  set(0x83, 0x83, 160);
  set(0x84, 0x87, 8);
  set(0x88, 0x9F, 40);
  set(0xA0, 0xA0, 10);
  set(0xA1, 0xDF, 38);
  set(0xE0, 0xF1, 25);
  set(0xF2, 0xFC, 10);
  return f;
}();

#if defined(ZORVAN_X86)

// True when the processor runs AVX2 instructions.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// Loads a 16-byte table into both halves of a vector.
__attribute__((target("avx2"))) inline __m256i Table(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table.data())));
}

// Returns 0xFF in every byte of x that belongs to the set whose nibble tables are low (for the high
// nibbles 0-7) and high (8-15); the tables hold, per low nibble, a bit per high nibble.
__attribute__((target("avx2"))) inline __m256i Member(__m256i x, __m256i low, __m256i high) {
  const __m256i bit_of_high = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1,
                                               2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i high_nibble = _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
  // A shuffle gives 0 where its index has the top bit set, so each table answers for its half.
  const __m256i row = _mm256_or_si256(_mm256_shuffle_epi8(low, x),
                                      _mm256_shuffle_epi8(high, _mm256_xor_si256(x, _mm256_set1_epi8(-128))));
  const __m256i bit = _mm256_shuffle_epi8(bit_of_high, high_nibble);
  return _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit);
}

// Returns the buckets of every byte of x, from the tables of its low and high nibble.
__attribute__((target("avx2"))) inline __m256i Buckets(__m256i x, __m256i low, __m256i high) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(x, nibble)),
                          _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
}

#endif

}  // namespace

int ByteFrequency(std::uint8_t byte) { return kFrequency[byte]; }

void BytePairScanner::Clear() {
  pairs_.fill(0);
  third_of_.clear();
  third_sets_.clear();
  first_.fill(0);
  second_.fill(0);
  first_count_ = 0;
  any_second_ = false;
}

void BytePairScanner::Allow(std::uint8_t first, std::uint8_t second) {
  const std::size_t bit = static_cast<std::size_t>(first) << 8 | second;
  pairs_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  first_[first] = 1;
  second_[second] = 1;
}

bool BytePairScanner::LimitThird(std::uint8_t first, std::uint8_t second,
                                 const std::array<std::uint8_t, 256>& thirds) {
  std::size_t index = 0;
  while (index < third_sets_.size() && third_sets_[index] != thirds) ++index;
  if (index == third_sets_.size()) {
    if (index == 255) return false;
    third_sets_.push_back(thirds);
  }
  if (third_of_.empty()) third_of_.assign(65536, 0);
  third_of_[static_cast<std::size_t>(first) << 8 | second] = static_cast<std::uint8_t>(index + 1);
  return true;
}

namespace {

// A set of bytes as a 256-bit mask.
using ByteBits = std::array<std::uint64_t, 4>;
// Every byte.
constexpr ByteBits kAllBytes = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
// The vector test's tables: per offset 0-2, per low and high nibble, the buckets of a byte.
using NibbleTables = std::array<std::array<std::array<std::uint8_t, 16>, 2>, 3>;

// First bytes that the vector test treats alike, with the second and third bytes their pairs allow.
struct Bucket {
  ByteBits first{};
  ByteBits second{};
  ByteBits third{};
};

// Returns the third bytes after first byte b and the second bytes seconds: any when a pair of them
// leaves the third free, else the union of their sets.
ByteBits ThirdBytes(int b, const ByteBits& seconds, const std::vector<std::uint8_t>& third_of,
                    const std::vector<std::array<std::uint8_t, 256>>& third_sets) {
  if (third_of.empty()) return kAllBytes;
  std::vector<std::uint8_t> used(third_sets.size() + 1, 0);
  for (std::size_t w = 0; w < 4; ++w) {
    for (std::uint64_t bits = seconds[w]; bits != 0; bits &= bits - 1) {
      const std::size_t second = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      const std::uint8_t set = third_of[static_cast<std::size_t>(b) << 8 | second];
      if (set == 0) return kAllBytes;
      used[set] = 1;
    }
  }
  ByteBits thirds{};
  for (std::size_t set = 1; set < used.size(); ++set) {
    if (used[set] == 0) continue;
    for (std::size_t third = 0; third < 256; ++third) {
      if (third_sets[set - 1][third] != 0) thirds[third >> 6] |= std::uint64_t{1} << (third & 63);
    }
  }
  return thirds;
}

// Puts kind into the bucket with the same second and third bytes, or a new one; past eight kinds, the
// rest share the last bucket with the union of their bytes.
void AddToBuckets(std::vector<Bucket>& buckets, const Bucket& kind) {
  auto same = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& other) {
    return other.second == kind.second && other.third == kind.third;
  });
  if (same == buckets.end() && buckets.size() == 8) same = buckets.end() - 1;
  if (same == buckets.end()) {
    buckets.push_back(kind);
    return;
  }
  for (std::size_t w = 0; w < 4; ++w) {
    same->first[w] |= kind.first[w];
    same->second[w] |= kind.second[w];
    same->third[w] |= kind.third[w];
  }
}

// Fills the vector test's tables from the buckets.
void FillNibbles(const std::vector<Bucket>& buckets, NibbleTables& nibble) {
  for (auto& offset : nibble) {
    for (auto& table : offset) table.fill(0);
  }
  for (std::size_t k = 0; k < buckets.size(); ++k) {
    const ByteBits* sets[3] = {&buckets[k].first, &buckets[k].second, &buckets[k].third};
    for (std::size_t offset = 0; offset < 3; ++offset) {
      for (std::size_t w = 0; w < 4; ++w) {
        for (std::uint64_t bits = (*sets[offset])[w]; bits != 0; bits &= bits - 1) {
          const std::size_t b = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
          nibble[offset][0][b & 15] |= static_cast<std::uint8_t>(1u << k);
          nibble[offset][1][b >> 4] |= static_cast<std::uint8_t>(1u << k);
        }
      }
    }
  }
}

}  // namespace

void BytePairScanner::Finish() {
  // First bytes with the same second and third bytes share a bucket.
  std::vector<Bucket> buckets;
  first_count_ = 0;
  any_second_ = third_of_.empty();
  for (int b = 0; b < 256; ++b) {
    if (first_[static_cast<std::size_t>(b)] == 0) continue;
    if (first_count_++ == 0) only_first_ = static_cast<std::uint8_t>(b);
    Bucket kind;
    kind.first[static_cast<std::size_t>(b) >> 6] |= std::uint64_t{1} << (b & 63);
    for (std::size_t w = 0; w < 4; ++w) kind.second[w] = pairs_[static_cast<std::size_t>(b) * 4 + w];
    if (kind.second != kAllBytes) any_second_ = false;
    kind.third = ThirdBytes(b, kind.second, third_of_, third_sets_);
    AddToBuckets(buckets, kind);
  }
  // One pair alone is compared as two bytes.
  int pair_count = 0;
  for (const std::uint64_t bits : pairs_) pair_count += __builtin_popcountll(bits);
  one_pair_ = pair_count == 1;
  if (one_pair_) {
    for (int b = 0; b < 256; ++b) {
      if (second_[static_cast<std::size_t>(b)] != 0) only_second_ = static_cast<std::uint8_t>(b);
    }
  }
  // Offsets whose bytes no bucket limits are not looked at.
  offsets_ = 1;
  for (const Bucket& bucket : buckets) {
    if (bucket.second != kAllBytes) offsets_ = std::max(offsets_, 2);
    if (bucket.third != kAllBytes) offsets_ = 3;
  }
  FillNibbles(buckets, nibble_);
}

#if defined(ZORVAN_X86)
namespace {

// The vector loop of BytePairScanner::Find: returns the first allowed position in [from, limit) that
// whole 32-byte steps reach, or limit, with the position where the steps stopped in *stop.
__attribute__((target("avx2"))) std::size_t FindPairsAvx2(
    const std::uint8_t* t, std::size_t from, std::size_t limit,
    const std::array<std::array<std::array<std::uint8_t, 16>, 2>, 3>& nibble, int offsets,
    const BytePairScanner& scanner, std::size_t* stop) {
  const __m256i low0 = Table(nibble[0][0]);
  const __m256i high0 = Table(nibble[0][1]);
  const __m256i low1 = Table(nibble[1][0]);
  const __m256i high1 = Table(nibble[1][1]);
  const __m256i low2 = Table(nibble[2][0]);
  const __m256i high2 = Table(nibble[2][1]);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t p = from;
  // Each step reads t[p, p + 32 + offsets - 1), which must not pass the byte at limit.
  for (const auto reach = static_cast<std::size_t>(31 + offsets); p + reach <= limit; p += 32) {
    __m256i hit = Buckets(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p)), low0, high0);
    if (offsets > 1) {
      hit = _mm256_and_si256(
          hit, Buckets(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + 1)), low1, high1));
    }
    if (offsets > 2) {
      hit = _mm256_and_si256(
          hit, Buckets(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + 2)), low2, high2));
    }
    auto mask = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hit, zero)));
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t r = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (scanner.Candidate(t, r, limit)) {
        *stop = r;
        return r;
      }
    }
  }
  *stop = p;
  return limit;
}

// The vector loop of BytePairScanner::Find for a scanner that allows one pair only: both bytes are
// compared as they are, and Candidate decides about the third; *stop as above.
__attribute__((target("avx2"))) std::size_t FindOnePairAvx2(const std::uint8_t* t, std::size_t from,
                                                            std::size_t limit, std::uint8_t first,
                                                            std::uint8_t second,
                                                            const BytePairScanner& scanner,
                                                            std::size_t* stop) {
  const __m256i b1 = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i b2 = _mm256_set1_epi8(static_cast<char>(second));
  std::size_t p = from;
  // Each step reads t[p, p + 33), which must not pass the byte at limit.
  for (; p + 32 <= limit; p += 32) {
    const __m256i hit = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p)), b1),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + 1)), b2));
    for (auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit)); mask != 0; mask &= mask - 1) {
      const std::size_t r = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (scanner.Candidate(t, r, limit)) {
        *stop = r;
        return r;
      }
    }
  }
  *stop = p;
  return limit;
}

// The vector loop of LiteralScanner::Find over whole 32-byte steps; *stop as above.
__attribute__((target("avx2"))) std::size_t FindLiteralAvx2(const std::uint8_t* t, std::size_t n,
                                                            std::size_t from, const std::string& needle,
                                                            std::size_t rare1, std::size_t rare2,
                                                            std::size_t* stop) {
  const std::size_t length = needle.size();
  const std::size_t reach = std::max(rare1, rare2) + 32;
  const __m256i b1 = _mm256_set1_epi8(static_cast<char>(needle[rare1]));
  const __m256i b2 = _mm256_set1_epi8(static_cast<char>(needle[rare2]));
  std::size_t p = from;
  for (; p + reach <= n; p += 32) {
    const __m256i hit = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + rare1)), b1),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + rare2)), b2));
    for (auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit)); mask != 0; mask &= mask - 1) {
      const std::size_t r = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (r + length <= n && std::memcmp(t + r, needle.data(), length) == 0) {
        *stop = r;
        return r;
      }
    }
  }
  *stop = p;
  return n;
}

}  // namespace
#endif

std::size_t BytePairScanner::Find(const std::uint8_t* t, std::size_t from, std::size_t limit) const {
  if (from >= limit || first_count_ == 0) return limit;
  if (first_count_ == 1 && any_second_) {
    for (std::size_t p = from; p < limit; ++p) {
      const void* hit = std::memchr(t + p, only_first_, limit - p);
      if (hit == nullptr) return limit;
      p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - t);
      if (Candidate(t, p, limit)) return p;
    }
    return limit;
  }
  // Matches often come close together: the next two positions are looked at before a vector step is
  // set up (more cost more where candidates are common but rarely pass).
  std::size_t p = from;
  for (const std::size_t near = std::min(limit, from + 2); p < near; ++p) {
    if (first_[t[p]] != 0 && Candidate(t, p, limit)) return p;
  }
#if defined(ZORVAN_X86)
  if (HasAvx2()) {
    const std::size_t found = one_pair_ ? FindOnePairAvx2(t, p, limit, only_first_, only_second_, *this, &p)
                                        : FindPairsAvx2(t, p, limit, nibble_, offsets_, *this, &p);
    if (found < limit) return found;
  }
#endif
  for (; p < limit; ++p) {
    if (first_[t[p]] != 0 && Candidate(t, p, limit)) return p;
  }
  return limit;
}

ByteSetScanner::ByteSetScanner(const std::array<std::uint8_t, 256>& set) : set_(set) {
  for (int b = 0; b < 256; ++b) {
    if (set_[static_cast<std::size_t>(b)] == 0) continue;
    if (count_++ == 0) only_ = static_cast<std::uint8_t>(b);
    auto& table = b < 128 ? low_ : high_;
    table[static_cast<std::size_t>(b & 15)] |= static_cast<std::uint8_t>(1u << ((b >> 4) & 7));
  }
  if (count_ > 0) {
    range_first_ = only_;
    span_ = static_cast<std::uint8_t>(count_ - 1);
    range_ = std::all_of(set_.begin() + range_first_, set_.begin() + range_first_ + count_,
                         [](std::uint8_t in) { return in != 0; });
  }
}

#if defined(ZORVAN_X86)
namespace {

// The vector loop of ByteSetScanner::Find over whole 32-byte steps; *stop as above.
__attribute__((target("avx2"))) std::size_t FindSetAvx2(const std::uint8_t* t, std::size_t from,
                                                        std::size_t limit,
                                                        const std::array<std::uint8_t, 16>& low,
                                                        const std::array<std::uint8_t, 16>& high,
                                                        std::size_t* stop) {
  const __m256i lo = Table(low);
  const __m256i hi = Table(high);
  std::size_t p = from;
  for (; p + 32 <= limit; p += 32) {
    const __m256i hit = Member(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p)), lo, hi);
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
    if (mask != 0) {
      *stop = p + static_cast<std::size_t>(__builtin_ctz(mask));
      return *stop;
    }
  }
  *stop = p;
  return limit;
}

}  // namespace
#endif

#if defined(ZORVAN_X86)
namespace {

// The bytes of x that are in the range [first, first + span]: a byte minus first is in it when it is at
// most span, taken without sign.
__attribute__((target("avx2"))) inline std::uint32_t InRange(__m256i x, __m256i first, __m256i span) {
  const __m256i d = _mm256_sub_epi8(x, first);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(d, span), d)));
}

// The bytes of x in one of IsLeadByte's ranges.
__attribute__((target("avx2"))) inline std::uint32_t InLeadRange(__m256i x, const LeadByteRange& range) {
  return InRange(x, _mm256_set1_epi8(static_cast<char>(range.first)),
                 _mm256_set1_epi8(static_cast<char>(range.count - 1)));
}

// The bytes of x that have the value of a lead byte.
__attribute__((target("avx2"))) inline std::uint32_t LeadBytes(__m256i x) {
  return InLeadRange(x, kLeadByteRanges[0]) | InLeadRange(x, kLeadByteRanges[1]);
}

// The vector loop of ByteSetScanner::Masks over whole 64-byte words, with member telling the bytes of the
// set in 32 bytes; returns how many words it made, sets zero when one of their bytes is zero, and marks
// the lead-byte values in leads unless it is null.
template <typename Member32>
__attribute__((target("avx2"))) std::size_t MasksAvx2(const std::uint8_t* t, std::size_t size,
                                                      const Member32& member, std::uint64_t* masks,
                                                      std::uint64_t* leads, bool& zero) {
  __m256i least = _mm256_set1_epi8(-1);
  std::size_t w = 0;
  for (; (w + 1) * 64 <= size; ++w) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + w * 64));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + w * 64 + 32));
    masks[w] = std::uint64_t{member(x1)} << 32 | member(x0);
    if (leads != nullptr) leads[w] = std::uint64_t{LeadBytes(x1)} << 32 | LeadBytes(x0);
    least = _mm256_min_epu8(least, _mm256_min_epu8(x0, x1));
  }
  zero = _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0;
  return w;
}

// MasksAvx2 for any set, through the nibble tables.
__attribute__((target("avx2"))) std::size_t SetMasksAvx2(const std::uint8_t* t, std::size_t size,
                                                         const std::array<std::uint8_t, 16>& low,
                                                         const std::array<std::uint8_t, 16>& high,
                                                         std::uint64_t* masks, std::uint64_t* leads,
                                                         bool& zero) {
  const __m256i lo = Table(low);
  const __m256i hi = Table(high);
  const auto member = [&](__m256i x) __attribute__((target("avx2"))) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(Member(x, lo, hi)));
  };
  return MasksAvx2(t, size, member, masks, leads, zero);
}

// MasksAvx2 for a set that is the range [first, first + span], in three steps instead of the tables' nine.
__attribute__((target("avx2"))) std::size_t RangeMasksAvx2(const std::uint8_t* t, std::size_t size,
                                                           std::uint8_t first, std::uint8_t span,
                                                           std::uint64_t* masks, std::uint64_t* leads,
                                                           bool& zero) {
  const __m256i from = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i most = _mm256_set1_epi8(static_cast<char>(span));
  const auto member = [&](__m256i x) __attribute__((target("avx2"))) { return InRange(x, from, most); };
  return MasksAvx2(t, size, member, masks, leads, zero);
}

}  // namespace
#endif

bool ByteSetScanner::Masks(const std::uint8_t* t, std::size_t size, std::uint64_t* masks) const {
  return MasksWithLeads(t, size, masks, nullptr);
}

bool ByteSetScanner::MasksWithLeads(const std::uint8_t* t, std::size_t size, std::uint64_t* masks,
                                    std::uint64_t* leads) const {
  std::size_t w = 0;
  bool zero = false;
#if defined(ZORVAN_X86)
  if (HasAvx2()) {
    w = range_ ? RangeMasksAvx2(t, size, range_first_, span_, masks, leads, zero)
               : SetMasksAvx2(t, size, low_, high_, masks, leads, zero);
  }
#endif
  for (; w * 64 < size; ++w) {
    std::uint64_t mask = 0;
    std::uint64_t lead = 0;
    const std::size_t end = std::min(size, w * 64 + 64);
    for (std::size_t i = w * 64; i < end; ++i) {
      mask |= std::uint64_t{set_[t[i]]} << (i - w * 64);
      zero = zero || t[i] == 0;
    }
    // Only the count asks for them; the searches go without.
    if (leads != nullptr) {
      for (std::size_t i = w * 64; i < end; ++i) lead |= std::uint64_t{IsLeadByte(t[i])} << (i - w * 64);
    }
    masks[w] = mask;
    if (leads != nullptr) leads[w] = lead;
  }
  return zero;
}

std::size_t ByteSetScanner::Find(const std::uint8_t* t, std::size_t from, std::size_t limit) const {
  if (from >= limit || count_ == 0) return limit;
  if (count_ == 1) {
    const void* hit = std::memchr(t + from, only_, limit - from);
    return hit != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - t) : limit;
  }
  std::size_t p = from;
#if defined(ZORVAN_X86)
  if (HasAvx2()) {
    const std::size_t found = FindSetAvx2(t, from, limit, low_, high_, &p);
    if (found < limit) return found;
  }
#endif
  for (; p < limit; ++p) {
    if (set_[t[p]] != 0) return p;
  }
  return limit;
}

LiteralScanner::LiteralScanner(std::string needle) : needle_(std::move(needle)) {
  // The two rarest bytes by the fixed estimate; a byte value that occurs twice may serve twice, as the
  // pair of offsets still filters.
  const std::size_t length = needle_.size();
  const auto rarity = [this](std::size_t i) { return ByteFrequency(static_cast<std::uint8_t>(needle_[i])); };
  for (std::size_t i = 1; i < length; ++i) {
    if (rarity(i) < rarity(rare1_)) rare1_ = i;
  }
  rare2_ = rare1_;
  for (std::size_t i = 0; i < length; ++i) {
    if (i != rare1_ && (rare2_ == rare1_ || rarity(i) < rarity(rare2_))) rare2_ = i;
  }
}

std::size_t LiteralScanner::Find(const std::uint8_t* t, std::size_t n, std::size_t from) const {
  const std::size_t length = needle_.size();
  if (from > n || n - from < length) return n;
  const auto b1 = static_cast<std::uint8_t>(needle_[rare1_]);
  std::size_t p = from;
#if defined(ZORVAN_X86)
  if (HasAvx2() && length > 1) {
    const std::size_t found = FindLiteralAvx2(t, n, from, needle_, rare1_, rare2_, &p);
    if (found < n) return found;
  }
#endif
  // The rest by the rarest byte alone.
  while (p + length <= n) {
    const void* hit = std::memchr(t + p + rare1_, b1, n - length + 1 - p);
    if (hit == nullptr) return n;
    const std::size_t r = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - t) - rare1_;
    if (std::memcmp(t + r, needle_.data(), length) == 0) return r;
    p = r + 1;
  }
  return n;
}

}  // namespace regex
