// Flushing the files a run wrote: a failure met by a flush that a long run starts early is reported by the
// flush at the end, for every file noted, as a failure of the end's own flush is.
#include "platform/write_back.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Notes count files written in dir, more than a long run flushes early after, and returns their paths.
std::vector<std::string> NoteFiles(const TempDir& dir, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back(dir / ("f" + std::to_string(i) + ".txt"));
    WriteFile(paths.back(), "new text\r\n");
    const File file = File::OpenForWrite(paths.back());
    EXPECT_TRUE(file.IsOpen());
    NoteWritten(paths.back(), file);
  }
  return paths;
}

TEST(WriteBack, AFailedEarlyFlushIsReportedAtTheEndForEveryFile) {
  TempDir dir;
  FlushWrittenFiles();  // files that other tests noted are not this test's
  FailEarlyFlushesForTesting(true);
  const std::vector<std::string> paths = NoteFiles(dir, 2500);
  const std::vector<std::string> failed = FlushWrittenFiles();
  FailEarlyFlushesForTesting(false);
#ifdef _WIN32
  EXPECT_EQ(failed, std::vector<std::string>{});  // each file is flushed as it is noted: nothing early
#else
  EXPECT_EQ(failed, paths);
#endif
  // What was flushed and reported is forgotten; the next files flush cleanly.
  NoteFiles(dir, 2500);
  EXPECT_EQ(FlushWrittenFiles(), std::vector<std::string>{});
  EXPECT_EQ(FlushWrittenFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
