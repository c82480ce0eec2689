// The hashes that the state folder's files keep of texts and of themselves: enough to tell one text from
// another by accident, which is all that is asked of them (whoever may write the state folder may write
// what it holds anyway). Hash64 (FNV-1a over 64 bits) serves small things, the journal's blocks and the
// checksums; TextHash serves whole file texts, which an undo record hashes several times per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace batch {

// A running FNV-1a hash over 64 bits.
class Hash64 {
 public:
  // Takes more bytes.
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      value_ ^= static_cast<unsigned char>(c);
      value_ *= 0x100000001b3ULL;
    }
  }
  // The hash of every byte taken so far.
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Returns the hash of bytes alone.
inline std::uint64_t HashOf(std::string_view bytes) {
  Hash64 hash;
  hash.Add(bytes);
  return hash.Value();
}

// A running hash over 64 bits for whole texts. FNV-1a waits for one multiplication per byte; here four
// lanes each take every fourth eight-byte word of 32-byte blocks (multiply, rotate, multiply), so the
// multiplications of a block run side by side, several bytes per cycle. The lanes, the bytes short of
// a block and the length are mixed at the end. The value does not depend on how the bytes are cut into
// calls of Add, nor on the machine's byte order.
class TextHash {
 public:
  // Takes more bytes.
  void Add(std::string_view bytes);
  // The hash of every byte taken so far.
  std::uint64_t Value() const;

 private:
  // Takes count 32-byte blocks from p into the lanes.
  void Blocks(const unsigned char* p, std::size_t count);

  std::uint64_t lanes_[4] = {0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL,
                             0x082EFA98EC4E6C89ULL};
  // Bytes taken that do not fill a block yet.
  unsigned char pending_[32] = {};
  std::size_t pending_size_ = 0;
  // The number of bytes taken.
  std::uint64_t length_ = 0;
};

// Returns the TextHash of bytes alone.
std::uint64_t TextHashOf(std::string_view bytes);

}  // namespace batch
