// Large buffers on Windows: committed virtual memory. Large pages need a privilege that ordinary users do
// not hold, so the small pages are used.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/large_memory.h"

namespace platform {

namespace {

// The granularity in which the buffers grow, as the Linux side's large page.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) {
  const std::size_t capacity = (std::max<std::size_t>(size, 1) + kLargePage - 1) & ~(kLargePage - 1);
  void* memory = VirtualAlloc(nullptr, capacity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
}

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

void ReserveAtOnce(std::string& text, std::size_t size) { text.reserve(size); }

void LargeBuffer::Release() noexcept {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace platform
