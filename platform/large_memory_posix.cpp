// Large buffers on Linux: aligned anonymous mappings that may be backed with large pages.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/large_memory.h"

namespace platform {

namespace {

// The size of the large pages that aligned anonymous memory may be backed with.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) {
  const std::size_t capacity = (std::max<std::size_t>(size, 1) + kLargePage - 1) & ~(kLargePage - 1);
  // One large page more than needed, so that an aligned block fits; the rest goes back at once.
  void* memory =
      mmap(nullptr, capacity + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t aligned = (base + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > base) munmap(memory, aligned - base);
  const std::uintptr_t tail = aligned + capacity;
  const std::uintptr_t end = base + capacity + kLargePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  data_ = reinterpret_cast<char*>(aligned);
  capacity_ = capacity;
  // Where large pages are not to be had, the small ones are supplied at once (one call instead of a fault
  // per page); a kernel without MADV_POPULATE_WRITE (23) refuses that too, and faults stay as they were.
  constexpr int kPopulateWrite = 23;
  if (madvise(data_, capacity_, MADV_HUGEPAGE) != 0) madvise(data_, capacity_, kPopulateWrite);
}

void ReserveAtOnce(std::string& text, std::size_t size) {
  text.reserve(size);
  // Only worth a system call for buffers of many pages; a kernel without MADV_POPULATE_WRITE (23) refuses
  // it, and the pages then come one fault at a time as before.
  constexpr std::size_t kPage = 4096;
  constexpr int kPopulateWrite = 23;
  if (size < 64 * kPage) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + size) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
}

void LargeBuffer::Release() noexcept {
  if (data_ != nullptr) munmap(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace platform
