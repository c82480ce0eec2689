// Reading a whole file: the heap for small files, memory of their own for large ones.
#include "batch/whole_file.h"

#include <algorithm>
#include <cstdint>

namespace batch {

namespace {

// Files at least this large are read into memory of their own, mapped for them.
constexpr std::size_t kMapAtOnceBytes = 256 * 1024;

}  // namespace

FileBytes ReadWhole(platform::File& file) {
  // Memory in large pages (platform::LargeBuffer), filled by reading: few faults, no zero-filling by the
  // program, and a file that shrinks or grows meanwhile is read as it is then.
  FileBytes bytes;
  const std::int64_t size_at_open = file.StatusAtOpen().size;
  const std::size_t capacity = size_at_open > 0 ? static_cast<std::size_t>(size_at_open) : 0;
  if (capacity < kMapAtOnceBytes) {
    // A small file costs a few pages at most: the heap serves it without further system calls.
    bytes.small_.resize(capacity + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == bytes.small_.size()) bytes.small_.resize(got * 2);
      const std::size_t asked = bytes.small_.size() - got;
      const std::size_t part = file.Read(bytes.small_.data() + got, asked);
      if (part == 0) break;
      got += part;
      // A read that found fewer bytes than asked, just where the file was known to end, met the end: no
      // further read is needed to learn it.
      if (part < asked && got == capacity) break;
    }
    bytes.small_.resize(got);
    return bytes;
  }
  for (;;) {
    if (bytes.size_ == bytes.large_.capacity())
      bytes.large_.Grow(std::max(capacity + 1, bytes.size_ + 1), bytes.size_);
    const std::size_t part =
        file.Read(bytes.large_.data() + bytes.size_, bytes.large_.capacity() - bytes.size_);
    if (part == 0) return bytes;
    bytes.size_ += part;
  }
}

}  // namespace batch
