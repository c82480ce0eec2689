// What LargeBuffer does alike on every system: owning its memory, handing it on, and growing.
#include "platform/large_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

LargeBuffer::~LargeBuffer() { Release(); }

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void LargeBuffer::Grow(std::size_t size, std::size_t keep) {
  if (size <= capacity_) return;
  LargeBuffer grown(std::max(size, capacity_ * 2));
  if (keep > 0) std::memcpy(grown.data_, data_, keep);
  *this = std::move(grown);
}

}  // namespace platform
