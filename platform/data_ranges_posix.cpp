// Data ranges from lseek() with SEEK_DATA and SEEK_HOLE.
#include <unistd.h>

#include <cerrno>

#include "platform/data_ranges.h"

namespace platform {

std::vector<ByteRange> DataRanges(const File& file) {
  const std::int64_t size = file.Size();
  const int fd = static_cast<int>(file.Handle());
  std::vector<ByteRange> ranges;
  for (off_t pos = 0; pos < size;) {
    const off_t data = lseek(fd, pos, SEEK_DATA);
    if (data < 0) {
      // ENXIO: nothing but a hole from pos to the end. Anything else: the system cannot tell, so the rest
      // counts as data.
      if (errno != ENXIO) ranges.push_back({pos, size - pos});
      break;
    }
    if (data >= size) break;
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    ranges.push_back({data, hole - data});
    pos = hole;
  }
  return ranges;
}

}  // namespace platform
