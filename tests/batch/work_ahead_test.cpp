// A replacement run whose files are prepared ahead on a second thread must come out exactly as the run on
// one thread: the same bytes on disk, the same summary, counts, progress, files about to be written, list and
// undo record.
#include "batch/work_ahead.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/operations.h"
#include "batch/undo_record.h"
#include "batch/undo_recorder.h"
#include "regex/regex.h"
#include "tests/support/disk_util.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(WorkAhead, HandsOutEveryResultInOrderAndStaysWithinItsDepth) {
  constexpr std::size_t kCount = 200;
  constexpr std::size_t kDepth = 3;
  std::atomic<std::size_t> taken{0};
  std::atomic<std::size_t> furthest{0};
  {
    WorkAhead<std::optional<std::size_t>> ahead(kCount, kDepth, [&](std::size_t position) {
      const std::size_t lead = position - taken.load();
      std::size_t seen = furthest.load();
      while (lead > seen && !furthest.compare_exchange_weak(seen, lead)) {
      }
      // A preparation that fails leaves the item to the calling thread.
      if (position % 7 == 3) throw std::runtime_error("unreadable");
      return std::optional<std::size_t>(position);
    });
    for (std::size_t position = 0; position < kCount; ++position) {
      const std::optional<std::size_t> result = ahead.Take();
      taken = position + 1;
      EXPECT_EQ(result, position % 7 == 3 ? std::nullopt : std::optional<std::size_t>(position));
    }
  }
  // One result may have been handed out and not yet counted as taken.
  EXPECT_LE(furthest.load(), kDepth + 1);

  // A walk that ends early stops the second thread and drops what it prepared.
  WorkAhead<std::string> early(1000, 4,
                               [](std::size_t position) { return std::string(1000, 'a' + position % 26); });
  EXPECT_EQ(early.Take(), std::string(1000, 'a'));
}

// Everything a replacement run leaves and reports, with the run's root folder cut from every path.
std::string DumpOfRun(const std::string& root, FileList list, ReplaceOptions options) {
  const auto relative = [&root](std::string text) {
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.erase(at, root.size());
    return text;
  };
  testsupport::ScopedStateHome home;
  UndoRecorder undo(UndoOperation::kReplace);
  if (!options.dry_run) options.undo = &undo;
  std::string dump;
  Progress progress;
  progress.on_file = [&](std::size_t done, std::size_t total, const std::string& path) {
    dump += "progress " + std::to_string(done) + "/" + std::to_string(total) + " " + relative(path) + "\n";
  };
  options.before_write = [&](const FileAboutToChange& file) {
    dump +=
        "before_write " + relative(file.path) + " " + testing::PrintToString(std::string(file.stored)) + "\n";
  };
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  const ReplaceReport report = ReplaceText(list, options, awk, progress);

  dump += "summary " + relative(report.summary) + "\n";
  dump += "all_done " + std::to_string(report.all_done) + " failed " + std::to_string(report.failed) + "\n";
  for (std::size_t i = 0; i < report.counts.size(); ++i) {
    dump += "count " + relative(report.counts[i].first) + " " + std::to_string(report.counts[i].second) +
            " " + std::to_string(static_cast<int>(report.new_bytes.at(i))) + "\n";
  }
  for (const std::string& path : list) dump += "listed " + relative(path) + "\n";
  if (!options.dry_run) {
    const UndoKept kept = undo.Finish();
    EXPECT_TRUE(kept.number.has_value());
    for (const UndoRecord& record : ListUndoRecords()) {
      for (const UndoEntry& entry : record.entries) {
        dump += "undo " + relative(entry.path) + " left " + std::to_string(entry.left.size) + " " +
                std::to_string(entry.left.hash) + " backup " + relative(entry.backup) + " old " +
                std::to_string(entry.old_size) + " " + std::to_string(entry.old_hash) + "\n";
      }
    }
  }
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::u8string(root.begin(), root.end()))) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::u8string name = entry.path().u8string();
    const std::string path(name.begin(), name.end());
    files.push_back(relative(path) + " " + testing::PrintToString(testsupport::ReadFile(path)));
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) dump += "file " + file + "\n";
  return dump;
}

// Makes under root a few hundred small files of every kind a run meets, spread over folders, and returns
// their list: texts with and without matches and with every kind of line end, binaries, UTF-8 and UTF-16
// texts, a file larger than those prepared ahead, a read-only file, a missing one, a path listed twice,
// and (Linux) a second name of a listed file and a link to another.
FileList MakeMixedFiles(const TempDir& root) {
  FileList list;
  for (int i = 0; i < 300; ++i) {
    const std::string path = root / ("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt");
    std::string text;
    switch (i % 10) {
      case 0:
        text = "abc\r\n\x83\x41 abbc abc\r\n";
        break;
      case 1:
        text = "no match here\r\n";
        break;
      case 2:
        text = "abc\nlone LF\rabc";
        break;
      case 3:
        text = std::string("abc\0binary", 10);
        break;
      case 4:
        text =
            "\xEF\xBB\xBF"
            "abc \xE3\x82\xA2\n";
        break;  // UTF-8 with a byte-order mark
      case 5:
        text = std::string(
            "\xFF\xFE"
            "a\0b\0",
            6);
        break;  // UTF-16
      case 6:
        text =
            "x\x83\x5c"
            "abc\x83\x5c\r\n";
        break;  // a trail byte 0x5C
      case 7:
        text = "abcabc" + std::string(i, 'y') + "\r\n";
        break;
      case 8:
        text = "";
        break;
      case 9:
        text = i % 20 == 9 ? "\xF0\x9F\x98\x80 abc\n" : "\xE3\x82\xA8 abc\n";
        break;  // UTF-8
    }
    WriteFile(path, text);
    list.push_back(path);
  }
  std::string large;
  while (large.size() < 300 * 1024) large += "abc line\r\n";
  WriteFile(root / "d0/large.txt", large);
  list.insert(list.begin() + 120, root / "d0/large.txt");
  testsupport::SetReadOnly(list[17]);
  list.insert(list.begin() + 60, root / "d1/missing.txt");
  list.insert(list.begin() + 81, list[80]);   // the same path twice in a row
  list.insert(list.begin() + 200, list[40]);  // and far apart
#ifndef _WIN32
  const std::string hard = root / "d2/hard.txt";
  EXPECT_EQ(link(list[30].c_str(), hard.c_str()), 0);
  list.insert(list.begin() + 33, hard);
  const std::string linked = root / "d3/link.txt";
  EXPECT_TRUE(testsupport::MakeSymlink(list[50], linked));
  list.insert(list.begin() + 52, linked);
#endif
  return list;
}

TEST(WorkAhead, ReplacementRunComesOutAsOnOneThread) {
  // On a machine with one core both runs go on one thread, and the test cannot fail.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread: no second thread runs";
  struct Case {
    const char* name;
    bool use_regexp;
    bool backup;
    bool dry_run;
    bool changed_only;
    bool utf8;
  };
  const Case cases[] = {{"plain, no backup", false, false, false, false, false},
                        {"pattern, backup", true, true, false, false, false},
                        {"pattern, dry run", true, false, true, false, false},
                        {"changed only, UTF-8 through code page 932", false, false, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceOptions options;
    options.search = c.use_regexp ? "ab*c" : "abc";
    options.replacement = c.use_regexp ? "[&]\\n" : "XY";
    options.use_regexp = c.use_regexp;
    options.backup = c.backup;
    options.dry_run = c.dry_run;
    options.changed_only = c.changed_only;
    options.utf8_through_cp932 = c.utf8;
    std::string dumps[2];
    for (const bool ahead : {false, true}) {
      TempDir root;
      const FileList list = MakeMixedFiles(root);
      options.work_ahead = ahead;
      dumps[ahead] = DumpOfRun(root.path(), list, options);
    }
    EXPECT_EQ(dumps[true], dumps[false]);
    EXPECT_NE(dumps[false].find("count "), std::string::npos);
  }
}

}  // namespace
}  // namespace batch
