// The text hash's lanes and mixing; see hash64.h.
#include "batch/hash64.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace batch {

namespace {

// Odd constants with their bits spread evenly, so that each multiplication mixes every bit upwards.
constexpr std::uint64_t kMultiplyIn = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kMultiplyOut = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kMixA = 0xFF51AFD7ED558CCDULL;
constexpr std::uint64_t kMixB = 0xC4CEB9FE1A85EC53ULL;

// Returns the eight bytes at p as a little-endian word.
std::uint64_t WordAt(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

std::uint64_t RotateLeft(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

// Takes one word into a lane.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return RotateLeft(lane + word * kMultiplyIn, 31) * kMultiplyOut;
}

// Spreads every bit of x over the whole word.
std::uint64_t Avalanche(std::uint64_t x) {
  x ^= x >> 33;
  x *= kMixA;
  x ^= x >> 33;
  x *= kMixB;
  x ^= x >> 33;
  return x;
}

}  // namespace

void TextHash::Blocks(const unsigned char* p, std::size_t count) {
  // The lanes stay in registers for the whole run of blocks.
  std::uint64_t a = lanes_[0];
  std::uint64_t b = lanes_[1];
  std::uint64_t c = lanes_[2];
  std::uint64_t d = lanes_[3];
  for (; count > 0; --count, p += 32) {
    a = Round(a, WordAt(p));
    b = Round(b, WordAt(p + 8));
    c = Round(c, WordAt(p + 16));
    d = Round(d, WordAt(p + 24));
  }
  lanes_[0] = a;
  lanes_[1] = b;
  lanes_[2] = c;
  lanes_[3] = d;
}

void TextHash::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  length_ += size;
  if (pending_size_ > 0) {
    const std::size_t take = std::min(size, sizeof pending_ - pending_size_);
    std::copy_n(p, take, pending_ + pending_size_);
    pending_size_ += take;
    p += take;
    size -= take;
    if (pending_size_ < sizeof pending_) return;
    Blocks(pending_, 1);
    pending_size_ = 0;
  }
  Blocks(p, size / 32);
  p += size / 32 * 32;
  size %= 32;
  std::copy_n(p, size, pending_);
  pending_size_ = size;
}

std::uint64_t TextHash::Value() const {
  std::uint64_t h = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) +
                    RotateLeft(lanes_[3], 18);
  h ^= length_ * kMultiplyOut;
  std::size_t k = 0;
  for (; k + 8 <= pending_size_; k += 8) h = RotateLeft(h ^ Round(0, WordAt(pending_ + k)), 27) * kMultiplyIn;
  for (; k < pending_size_; ++k) h = RotateLeft(h ^ (pending_[k] * kMultiplyOut), 11) * kMultiplyIn;
  return Avalanche(h);
}

std::uint64_t TextHashOf(std::string_view bytes) {
  TextHash hash;
  hash.Add(bytes);
  return hash.Value();
}

}  // namespace batch
