// Byte-pair and plain-string scans, with AVX2 steps chosen at run time.

#include "regex/re_prefilter.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

// Returns 0xFF in every byte of x that is in the set whose nibble tables are low and high.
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

// Loads a 16-byte table into both halves of a vector.
__attribute__((target("avx2"))) inline __m256i Table(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table.data())));
}

#endif

// Fills the nibble tables of a set of bytes.
void NibbleTables(const std::array<std::uint8_t, 256>& set, std::array<std::uint8_t, 16>& low,
                  std::array<std::uint8_t, 16>& high) {
  low.fill(0);
  high.fill(0);
  for (int b = 0; b < 256; ++b) {
    if (set[static_cast<std::size_t>(b)] == 0) continue;
    const int hi = b >> 4;
    auto& table = hi < 8 ? low : high;
    table[static_cast<std::size_t>(b & 15)] |= static_cast<std::uint8_t>(1u << (hi & 7));
  }
}

}  // namespace

int ByteFrequency(std::uint8_t byte) { return kFrequency[byte]; }

void BytePairScanner::Clear() {
  pairs_.fill(0);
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

void BytePairScanner::Finish() {
  first_count_ = 0;
  for (int b = 0; b < 256; ++b) {
    if (first_[static_cast<std::size_t>(b)] == 0) continue;
    if (first_count_++ == 0) only_first_ = static_cast<std::uint8_t>(b);
  }
  // The second byte needs no test of its own when every first byte allows any second byte.
  any_second_ = true;
  for (int b = 0; b < 256 && any_second_; ++b) {
    if (first_[static_cast<std::size_t>(b)] == 0) continue;
    for (std::size_t w = 0; w < 4 && any_second_; ++w)
      any_second_ = pairs_[static_cast<std::size_t>(b) * 4 + w] == ~std::uint64_t{0};
  }
  NibbleTables(first_, first_low_, first_high_);
  NibbleTables(second_, second_low_, second_high_);
}

#if defined(ZORVAN_X86)
namespace {

// The vector loop of BytePairScanner::Find: returns the first allowed position in [from, limit) that
// whole 32-byte steps reach, or the position where the steps stop (in *stop).
__attribute__((target("avx2"))) std::size_t FindPairsAvx2(
    const std::uint8_t* t, std::size_t from, std::size_t limit, const std::array<std::uint8_t, 16>& first_low,
    const std::array<std::uint8_t, 16>& first_high, const std::array<std::uint8_t, 16>& second_low,
    const std::array<std::uint8_t, 16>& second_high, bool any_second, const BytePairScanner& scanner,
    std::size_t* stop) {
  const __m256i fl = Table(first_low);
  const __m256i fh = Table(first_high);
  const __m256i sl = Table(second_low);
  const __m256i sh = Table(second_high);
  std::size_t p = from;
  // Each step reads t[p, p + 32], the byte after the last position included.
  for (; p + 32 <= limit; p += 32) {
    __m256i hit = Member(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p)), fl, fh);
    if (!any_second) {
      hit = _mm256_and_si256(hit,
                             Member(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + 1)), sl, sh));
    }
    for (auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit)); mask != 0; mask &= mask - 1) {
      const std::size_t r = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (scanner.Allowed(t[r], t[r + 1])) {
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
    const void* hit = std::memchr(t + from, only_first_, limit - from);
    return hit != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - t) : limit;
  }
  std::size_t p = from;
#if defined(ZORVAN_X86)
  if (HasAvx2()) {
    const std::size_t found = FindPairsAvx2(t, from, limit, first_low_, first_high_, second_low_,
                                            second_high_, any_second_, *this, &p);
    if (found < limit) return found;
  }
#endif
  for (; p < limit; ++p) {
    if (first_[t[p]] != 0 && Allowed(t[p], t[p + 1])) return p;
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
