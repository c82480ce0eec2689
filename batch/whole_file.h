// Reading a whole file into memory at once, for the replacement that holds a file's text whole.
//
// Large files go to memory that the system supplies at once and takes back whole, so that a run over many
// large files neither fragments the heap nor zero-fills pages that the read fills anyway.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/large_memory.h"

namespace batch {

// Bytes read from a file, in memory that the system supplies at once and takes back whole.
class FileBytes {
 public:
  // The bytes.
  std::string_view View() const {
    return large_.data() != nullptr ? std::string_view(large_.data(), size_) : small_;
  }

 private:
  friend FileBytes ReadWhole(platform::File& file);

  // The bytes of a small file (when large_ holds no memory).
  std::string small_;
  // The bytes of a large file.
  platform::LargeBuffer large_;
  // The number of bytes in large_.
  std::size_t size_ = 0;
};

// Returns every byte of the open file from its current position on; throws EReadError naming the file's
// path.
FileBytes ReadWhole(platform::File& file);

}  // namespace batch
