// Memory for large buffers, in the large pages that the system offers where it can.
//
// Where every first touch of a small page costs a fault (on some virtual machines a fault costs more
// than reading the page's bytes), a buffer of many megabytes spends most of its time in faults; a large
// page costs one fault for 512 small ones.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A block of zeroed memory, aligned to and sized in whole large pages. Move-only.
class LargeBuffer {
 public:
  // No memory.
  LargeBuffer() = default;
  // Maps at least size bytes; throws std::bad_alloc.
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  // The first byte, or null.
  char* data() const { return data_; }
  // The bytes usable (at least the size asked for).
  std::size_t capacity() const { return capacity_; }
  // Makes room for at least size bytes, keeping the first keep bytes; throws std::bad_alloc.
  void Grow(std::size_t size, std::size_t keep);

 private:
  // Unmaps the memory.
  void Release() noexcept;

  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// Makes room for at least size bytes in text and has the system supply its memory at once: filling a large
// buffer page by page costs one fault per page, which on some machines takes longer than the work itself.
void ReserveAtOnce(std::string& text, std::size_t size);

}  // namespace platform
