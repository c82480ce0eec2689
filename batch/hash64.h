// FNV-1a over 64 bits, the hash that the state folder's files keep of texts and of themselves: enough to
// tell one text from another by accident, which is all that is asked of it (whoever may write the state
// folder may write what it holds anyway).
#pragma once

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

}  // namespace batch
