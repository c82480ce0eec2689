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

// Wiping a sparse file overwrites the ranges that hold data and leaves its holes as holes: filling them
// with zeros would take a gigabyte of disk for a file that occupies a few kilobytes. The child may write no
// further than 128 MiB into any file, so writing the holes fails, where the data ends at 64 MiB.
TEST(BigFile, WipingASparseFileOverwritesItsDataAndFillsNoHole) {
  TempDir dir;
  const std::string sparse = dir / "sparse.txt";
  constexpr std::int64_t kSize = std::int64_t{1} << 30;
  constexpr std::int64_t kMiddle = std::int64_t{64} << 20;
  const std::string secret(4096, 's');
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    ASSERT_EQ(pwrite(fd, secret.data(), secret.size(), 0), 4096);
    ASSERT_EQ(pwrite(fd, secret.data(), secret.size(), kMiddle), 4096);
    close(fd);
  }
  struct stat before {};
  ASSERT_EQ(stat(sparse.c_str(), &before), 0);
  if (before.st_blocks * 512 >= kSize) GTEST_SKIP() << "this file system keeps no holes";
  // Held open without a lock, the file can still be read once its name is gone.
  const int held = open(sparse.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  const robustness::ChildResult r = robustness::RunInChild(
      [&] {
        robustness::LimitFileSize(std::int64_t{128} << 20);
        batch::FileList list{sparse};
        return batch::WipeFiles(list).summary;
      },
      120s);
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "削除終了");
  EXPECT_FALSE(std::filesystem::exists(sparse));

  struct stat after {};
  ASSERT_EQ(fstat(held, &after), 0);
  EXPECT_EQ(after.st_size, kSize);
  EXPECT_LT(after.st_blocks * 512, std::int64_t{1} << 20) << "holes were filled";
  std::string head(4096, 'x'), middle(4096, 'x');
  ASSERT_EQ(pread(held, head.data(), head.size(), 0), 4096);
  ASSERT_EQ(pread(held, middle.data(), middle.size(), kMiddle), 4096);
  close(held);
  EXPECT_EQ(head, "Dovu\r\n" + std::string(4090, '\0'));
  EXPECT_EQ(middle, std::string(4096, '\0'));
}

}  // namespace
