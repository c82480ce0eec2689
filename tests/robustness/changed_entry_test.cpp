// Entries that change between being listed and being processed: each of the four operations runs over
// a, b and c, and b is changed the moment the walk reaches it (from the progress callback, before the
// operation touches it). The run must end normally and in time, name b where b could not be worked on, and
// do its work on a and c as usual. Each run is a child process, so that a hang (a FIFO opened for reading,
// a device read for ever) fails the case instead of stopping the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "batch/operations.h"
#include "platform/file_time.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The operation a case runs.
enum class Op { kReplace, kRename, kTimes, kWipe };

// What happens to b when the walk reaches it.
enum class Change {
  kVanishes,         // deleted
  kBecomesFolder,    // deleted, and a folder made under its name
  kBecomesReadOnly,  // its write bits taken away
  kBecomesFifo,      // replaced by a named pipe that nobody writes
  kLeadsToDevice,    // replaced by a link to /dev/zero, which never ends
  kLeadsNowhere,     // replaced by a link to nothing
  kLinksToItself,    // replaced by a link to itself
};

const char* Name(Change c) {
  switch (c) {
    case Change::kVanishes:
      return "vanishes";
    case Change::kBecomesFolder:
      return "becomes a folder";
    case Change::kBecomesReadOnly:
      return "becomes read-only";
    case Change::kBecomesFifo:
      return "becomes a FIFO";
    case Change::kLeadsToDevice:
      return "becomes a link to /dev/zero";
    case Change::kLeadsNowhere:
      return "becomes a dangling link";
    case Change::kLinksToItself:
      return "becomes a link to itself";
  }
  return "?";
}

void Apply(Change c, const std::string& path) {
  if (c == Change::kBecomesReadOnly) {
    chmod(path.c_str(), 0444);
    return;
  }
  unlink(path.c_str());
  switch (c) {
    case Change::kBecomesFolder:
      mkdir(path.c_str(), 0755);
      break;
    case Change::kBecomesFifo:
      mkfifo(path.c_str(), 0644);
      break;
    case Change::kLeadsToDevice:
      symlink("/dev/zero", path.c_str());
      break;
    case Change::kLeadsNowhere:
      symlink((path + ".nowhere").c_str(), path.c_str());
      break;
    case Change::kLinksToItself:
      symlink(path.c_str(), path.c_str());
      break;
    default:
      break;
  }
}

// The moment the time-stamp runs set as the last-write time.
const platform::LocalDateTime kMoment{2001, 2, 3, 4, 5, 6, 0};

// Runs op over list in a child, changing b when the walk reaches it; returns how the child ended, with
// the summary as its output.
robustness::ChildResult RunWithChange(Op op, const batch::FileList& list, const std::string& b,
                                      Change change) {
  return robustness::RunInChild(
      [&] {
        batch::Progress progress;
        progress.on_file = [&](std::size_t, std::size_t, const std::string& path) {
          if (path == b) Apply(change, b);
        };
        batch::FileList copy = list;
        switch (op) {
          case Op::kReplace: {
            batch::ReplaceOptions options;
            options.search = "old";
            options.replacement = "new";
            regex::TAWKStr awk;
            return batch::ReplaceText(copy, options, awk, progress).summary;
          }
          case Op::kRename: {
            batch::RenameOptions options;
            options.rename_file = true;
            options.prefix = "n";
            return batch::RenameFiles(copy, options, progress).summary;
          }
          case Op::kTimes: {
            batch::TimeOptions options;
            options.modified = kMoment;
            return batch::SetTimeStamps(copy, options, progress).summary;
          }
          case Op::kWipe:
            return batch::WipeFiles(copy, {}, progress).summary;
        }
        return std::string();
      },
      30s);
}

TEST(ChangedEntry, IsReportedAndTheOtherFilesAreDone) {
  const Change changes[] = {Change::kVanishes,     Change::kBecomesFolder, Change::kBecomesReadOnly,
                            Change::kBecomesFifo,  Change::kLeadsToDevice, Change::kLeadsNowhere,
                            Change::kLinksToItself};
  const Op ops[] = {Op::kReplace, Op::kRename, Op::kTimes, Op::kWipe};
  const std::int64_t moment_ns = *platform::LocalToUtcNanoseconds(kMoment);
  for (const Op op : ops) {
    for (const Change change : changes) {
      SCOPED_TRACE("operation " + std::to_string(static_cast<int>(op)) + ", b " + Name(change));
      TempDir dir;
      const std::string a = dir / "a.txt";
      const std::string b = dir / "b.txt";
      const std::string c = dir / "c.txt";
      for (const std::string& p : {a, b, c}) WriteFile(p, "old text\r\n");

      const robustness::ChildResult r = RunWithChange(op, {a, b, c}, b, change);

      ASSERT_FALSE(r.timed_out) << "the run hung";
      ASSERT_TRUE(r.exited) << "the run died of signal " << r.signal;
      EXPECT_EQ(r.exit_code, 0) << r.output;
      // Wiping makes a read-only file writable first, so it is wiped like the others.
      const bool named = !(op == Op::kWipe && change == Change::kBecomesReadOnly);
      EXPECT_EQ(r.output.find(b + "\r\n") != std::string::npos, named) << r.output;
      if (change == Change::kBecomesReadOnly && op != Op::kWipe) {
        EXPECT_EQ(ReadFile(b), "old text\r\n");
      }
      for (const std::string& done : {a, c}) {
        switch (op) {
          case Op::kReplace:
            EXPECT_EQ(ReadFile(done), "new text\r\n") << done;
            break;
          case Op::kRename:
            EXPECT_FALSE(std::filesystem::exists(done)) << done;
            break;
          case Op::kTimes:
            EXPECT_EQ(platform::GetFileTimes(done)->modified_ns, moment_ns) << done;
            break;
          case Op::kWipe:
            EXPECT_FALSE(std::filesystem::exists(done)) << done;
            break;
        }
      }
      if (op == Op::kRename) {
        EXPECT_EQ(ReadFile(dir / "n000.txt"), "old text\r\n");
        EXPECT_EQ(ReadFile(dir / "n002.txt"), "old text\r\n");
      }
    }
  }
}

}  // namespace
