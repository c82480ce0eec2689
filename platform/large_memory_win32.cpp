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

void ReserveAtOnce(std::string& text, std::size_t size) { text.reserve(size); }

void LargeBuffer::Release() noexcept {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace platform
