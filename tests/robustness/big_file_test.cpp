// A file of several gigabytes in the list: a sparse file (holes read as zero bytes) of 3 GiB with text at
// both ends. Text replacement reads it once, finds the zero bytes, leaves the file as it was and names it;
// it must neither run out of memory nor hold the file twice. The run is a child process, whose peak
// resident memory tells how often the file was held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "batch/messages.h"
#include "batch/operations.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::int64_t kSparseSize = std::int64_t{3} << 30;
constexpr char kHead[] = "old text at the start\r\n";
constexpr char kTail[] = "old text at the end\r\n";

// Makes a sparse file of kSparseSize bytes holding kHead at its start and kTail at its end.
void MakeSparseFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSparseSize), 0);
  ASSERT_EQ(pwrite(fd, kHead, sizeof kHead - 1, 0), static_cast<ssize_t>(sizeof kHead - 1));
  ASSERT_EQ(pwrite(fd, kTail, sizeof kTail - 1, kSparseSize - static_cast<std::int64_t>(sizeof kTail - 1)),
            static_cast<ssize_t>(sizeof kTail - 1));
  close(fd);
}

// Returns the bytes of the file at path from offset on, at most size of them.
std::string ReadAt(const std::string& path, std::int64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = pread(fd, bytes.data(), size, offset);
  close(fd);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

TEST(BigFile, SparseFileOfGigabytesIsReadOnceLeftAsItWasAndNamed) {
  TempDir dir;
  const std::string sparse = dir / "sparse.txt";
  const std::string small = dir / "small.txt";
  MakeSparseFile(sparse);
  WriteFile(small, "old text\r\n");
  struct stat before {};
  ASSERT_EQ(stat(sparse.c_str(), &before), 0);

  const robustness::ChildResult r = robustness::RunInChild(
      [&] {
        batch::FileList list{sparse, small};
        batch::ReplaceOptions options;
        options.search = "old";
        options.replacement = "new";
        regex::TAWKStr awk;
        return batch::ReplaceText(list, options, awk).summary;
      },
      300s);

  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited) << "the run died of signal " << r.signal;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            std::string(batch::msg::kReplaceDone) + "\r\n\r\n" + sparse + "\r\n" + batch::msg::kHasZeroByte);
  EXPECT_EQ(ReadFile(small), "new text\r\n");

  struct stat after {};
  ASSERT_EQ(stat(sparse.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, kSparseSize);
  EXPECT_EQ(after.st_blocks, before.st_blocks) << "the holes were filled";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(ReadAt(sparse, 0, sizeof kHead - 1), kHead);
  EXPECT_EQ(ReadAt(sparse, kSparseSize - static_cast<std::int64_t>(sizeof kTail - 1), 64), kTail);
  EXPECT_FALSE(std::filesystem::exists(sparse + ".bak")) << "a backup of gigabytes was written";

  const double held = static_cast<double>(r.max_rss_kb) * 1024 / static_cast<double>(kSparseSize);
  std::printf("sparse file of %lld bytes: peak memory %ld KiB, %.2f times its size\n",
              static_cast<long long>(kSparseSize), r.max_rss_kb, held);
  EXPECT_LT(held, 1.5) << "the file was held more than once";
}

}  // namespace
