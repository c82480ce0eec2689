// Data ranges from FSCTL_QUERY_ALLOCATED_RANGES, which NTFS answers for sparse and other files alike.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>

#include "platform/data_ranges.h"
#include "platform/wide_win32.h"

namespace platform {

std::vector<ByteRange> DataRanges(const File& file) {
  const std::int64_t size = file.Size();
  std::vector<ByteRange> ranges;
  if (size <= 0) return ranges;
  FILE_ALLOCATED_RANGE_BUFFER query{};
  query.FileOffset.QuadPart = 0;
  query.Length.QuadPart = size;
  for (;;) {
    FILE_ALLOCATED_RANGE_BUFFER found[64];
    DWORD bytes = 0;
    const BOOL ok = DeviceIoControl(win32::ToHandle(file.Handle()), FSCTL_QUERY_ALLOCATED_RANGES, &query,
                                    sizeof query, found, sizeof found, &bytes, nullptr);
    if (!ok && GetLastError() != ERROR_MORE_DATA) {
      // A file system that keeps no holes (FAT) cannot tell: the whole file counts as data.
      if (ranges.empty()) return {{0, size}};
      ranges.push_back({query.FileOffset.QuadPart, size - query.FileOffset.QuadPart});
      return ranges;
    }
    const DWORD count = bytes / sizeof found[0];
    for (DWORD i = 0; i < count; ++i) {
      const std::int64_t offset = found[i].FileOffset.QuadPart;
      const std::int64_t end = std::min(offset + found[i].Length.QuadPart, size);
      if (end > offset) ranges.push_back({offset, end - offset});
    }
    if (ok || count == 0) break;
    const std::int64_t next = found[count - 1].FileOffset.QuadPart + found[count - 1].Length.QuadPart;
    if (next >= size) break;
    query.FileOffset.QuadPart = next;
    query.Length.QuadPart = size - next;
  }
  return ranges;
}

}  // namespace platform
