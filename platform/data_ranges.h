// The parts of a file that hold data, as opposed to the holes of a sparse file, which hold nothing on the
// disk and read as zeros.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace platform {

// One range of bytes of a file.
struct ByteRange {
  std::int64_t offset = 0;  // the first byte
  std::int64_t length = 0;  // how many bytes

  bool operator==(const ByteRange&) const = default;
};

// Returns the ranges of the open file that hold data, in order, not touching each other, together covering
// every byte that is not in a hole; where the file system tells no holes apart, the whole file. Leaves the
// file's position undefined; throws EReadError when the file's size cannot be read.
std::vector<ByteRange> DataRanges(const File& file);

}  // namespace platform
