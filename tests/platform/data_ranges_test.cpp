// The ranges of a file that hold data, around the holes of a sparse file.
#include "platform/data_ranges.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/temp_dir.h"

namespace {

using platform::ByteRange;
using testsupport::TempDir;

TEST(DataRanges, CoverTheDataAndLeaveTheHoles) {
#ifdef _WIN32
  GTEST_SKIP() << "the sparse file is made with POSIX calls";
#else
  TempDir dir;
  const std::string path = dir / "sparse";
  // 64 MiB in all, with the second piece of data at 16 MiB, which leaves a wide gap between the
  // pieces and another behind them.
  constexpr std::int64_t kSize = 64 << 20;
  constexpr std::int64_t kMiddle = 16 << 20;
  const std::string data(5000, 'd');
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Growing the file this way writes no data, so whatever the two pwrite calls do not touch can
    // stay a hole.
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), 5000);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), kMiddle), 5000);
    close(fd);
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes. If the space in use reaches the full size, the gaps were
  // stored as data and there is nothing to test.
  if (st.st_blocks * 512 >= kSize) GTEST_SKIP() << "this file system keeps no holes";

  const platform::File file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
  const std::vector<ByteRange> ranges = platform::DataRanges(file);
  std::int64_t total = 0;
  std::int64_t end_of_last = -1;
  bool head = false;
  bool middle = false;
  for (const ByteRange& r : ranges) {
    // Starting from -1 lets the first range begin at 0. Ranges that merely touch fail: after one
    // that ends at 5000, the next must begin at 5001 or later.
    EXPECT_GT(r.offset, end_of_last);  // in order, apart
    EXPECT_GT(r.length, 0);
    end_of_last = r.offset + r.length;
    EXPECT_LE(end_of_last, kSize);
    // A range may be rounded out to whole blocks, for example 0 to 8192 for these 5000 bytes, so
    // it has to enclose the data but need not match it.
    head = head || (r.offset <= 0 && end_of_last >= 5000);
    middle = middle || (r.offset <= kMiddle && end_of_last >= kMiddle + 5000);
    total += r.length;
  }
  EXPECT_TRUE(head && middle) << testing::PrintToString(ranges.size());
  // The data is 10000 bytes. The limit of 4 MiB leaves room for coarse blocks, yet fails a single
  // range over the whole file.
  EXPECT_LT(total, 4 << 20);
#endif
}

TEST(DataRanges, AFileWithoutHolesIsOneRangeAndAnEmptyOneNone) {
  TempDir dir;
  const std::string data(5000, 'd');
  testsupport::WriteFile(dir / "full", data);
  // Without holes the length is exact: 5000, not rounded up to a block.
  EXPECT_EQ(platform::DataRanges(platform::File::OpenRead(dir / "full", platform::ShareMode::kShareRead)),
            (std::vector<ByteRange>{{0, 5000}}));
  testsupport::WriteFile(dir / "empty", "");
  EXPECT_TRUE(
      platform::DataRanges(platform::File::OpenRead(dir / "empty", platform::ShareMode::kShareRead)).empty());
}

}  // namespace
