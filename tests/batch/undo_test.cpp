#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/hash64.h"
#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/undo.h"
#include "batch/undo_recorder.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/dir_search.h"
#include "platform/file_time.h"
#include "platform/state_folder.h"
#include "platform/temp_file.h"
#include "regex/regex.h"
#include "tests/support/disk_util.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::int64_t kSecond = 1'000'000'000;

// A replacement of "abc" by "XYZ" over paths, recorded; returns the record's number.
std::optional<std::uint64_t> RecordedReplace(const std::vector<std::string>& paths, bool backup) {
  FileList list(paths.begin(), paths.end());
  ReplaceOptions options;
  options.search = "abc";
  options.replacement = "XYZ";
  options.backup = backup;
  UndoRecorder undo(UndoOperation::kReplace);
  options.undo = &undo;
  regex::TAWKStr awk;
  ReplaceText(list, options, awk);
  return undo.Finish().number;
}

// Returns the last-write time of path.
std::int64_t ModifiedOf(const std::string& path) { return platform::GetFileTimes(path)->modified_ns; }

// Sets the last-write time of path.
void SetModified(const std::string& path, std::int64_t ns) {
  const platform::File file = platform::File::OpenForWrite(path);
  ASSERT_TRUE(platform::SetFileTimes(file, ns, std::nullopt));
}

// Returns the record files of the store.
std::vector<UndoRecord> Records() { return ListUndoRecords(); }

TEST(Undo, GivesReplacedFilesTheirOldTextBackWithOrWithoutBackup) {
  // A large file goes piece by piece and keeps its old text from the open file, not from memory.
  std::string large;
  while (large.size() < (3u << 20)) large += "line abc \x83\x5c abc\r\nlone\n";
  struct Case {
    const char* name;
    std::string text;
    bool backup;
  };
  const Case cases[] = {{"small, no backup", "abc\r\nx abc\ny", false},
                        {"small, backup", "abc\rabc", true},
                        {"large, no backup", large, false},
                        {"large, backup", large, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedStateHome home;
    TempDir dir;
    const std::string path = dir / "a.txt";
    const std::string other = dir / "b.txt";
    WriteFile(path, c.text);
    WriteFile(other, "abc");
    ASSERT_TRUE(RecordedReplace({path, other}, c.backup));
    ASSERT_NE(ReadFile(path), c.text);
    const UndoReport report = UndoRun(std::nullopt);
    EXPECT_EQ(report.summary, msg::kUndoDone);
    EXPECT_TRUE(report.all_done);
    EXPECT_EQ(report.restored, 2u);
    EXPECT_EQ(ReadFile(path), c.text);
    EXPECT_EQ(ReadFile(other), "abc");
  }
}

TEST(Undo, GivesRenamedFilesTheirOldNamesBack) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  WriteFile(dir / "b.txt", "bee");
  WriteFile(dir / "x000.txt.old", "");
  WriteFile(dir / "a.txt", "ay");
  SetModified(dir / "a.txt", 1'400'000'000 * kSecond);
  // b takes a name that a frees first: the undo must give a's old name back before b's.
  FileList list = {dir / "b.txt", dir / "a.txt"};
  RenameOptions options;
  options.rename_file = true;
  options.prefix = "a";
  options.order = RenameOrder::kName;
  options.digits = 0;
  options.cut_to_digits = false;
  UndoRecorder undo(UndoOperation::kRename);
  options.undo = &undo;
  RenameFiles(list, options);
  ASSERT_TRUE(undo.Finish().number);
  ASSERT_EQ(ReadFile(dir / "a000.txt"), "ay");
  ASSERT_EQ(ReadFile(dir / "a001.txt"), "bee");

  const UndoReport report = UndoRun(std::nullopt);
  EXPECT_TRUE(report.all_done) << report.summary;
  EXPECT_EQ(ReadFile(dir / "a.txt"), "ay");
  EXPECT_EQ(ReadFile(dir / "b.txt"), "bee");
  // The copy under the new name had new times; the old name gets the old ones.
  EXPECT_EQ(ModifiedOf(dir / "a.txt"), 1'400'000'000 * kSecond);
  EXPECT_FALSE(testsupport::EntryExists(dir / "a000.txt"));
  EXPECT_FALSE(testsupport::EntryExists(dir / "a001.txt"));
}

TEST(Undo, GivesTimedFilesTheirOldTimesBack) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  WriteFile(path, "text");
  SetModified(path, 1'600'000'000 * kSecond + 123'000'000);
  const std::int64_t before = ModifiedOf(path);
  FileList list = {path};
  TimeOptions options;
  options.modified = platform::LocalDateTime{2020, 1, 2, 3, 4, 5, 0};
  UndoRecorder undo(UndoOperation::kTimeStamps);
  options.undo = &undo;
  SetTimeStamps(list, options);
  ASSERT_TRUE(undo.Finish().number);
  ASSERT_NE(ModifiedOf(path), before);

  EXPECT_TRUE(UndoRun(std::nullopt).all_done);
  EXPECT_EQ(ModifiedOf(path), before);
  EXPECT_EQ(ReadFile(path), "text");
}

TEST(Undo, KeepsEveryOldTextWhateverItsSizeAndWhicheverAreDropped) {
  // Old texts gather in memory and reach the record in large writes: a text dropped while still gathered,
  // one dropped after some or all of it was written, and texts larger than what is gathered at once must
  // all come back exactly, each to its own file. A streamed text arrives in pieces, from the open file.
  struct File {
    std::size_t size;
    bool written;
    bool streamed;
  };
  // A streamed text stays below the size that is kept by moving the file itself.
  const File files[] = {{3000, true, false},    {5000, false, false},           {(3u << 20) / 2, true, false},
                        {2000, true, false},    {(5u << 20) / 2, false, false}, {700, true, false},
                        {900'000, true, false}, {200'000, false, true},         {1u << 20, true, false},
                        {4096, false, false},   {900'000, true, false},         {200'000, true, true},
                        {1, true, false}};
  testsupport::ScopedStateHome home;
  TempDir dir;
  UndoRecorder undo(UndoOperation::kReplace);
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(i);
    const std::string path = dir / ("f" + std::to_string(i) + ".txt");
    std::string old_text(files[i].size, '\0');
    for (std::size_t at = 0; at < old_text.size(); ++at) {
      old_text[at] = static_cast<char>('a' + (at * 7 + i) % 26);
    }
    WriteFile(path, old_text);
    if (files[i].streamed) {
      platform::File source = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
      undo.KeepOld(path, source, "");
    } else {
      undo.KeepOld(path, old_text, "");
    }
    if (files[i].written) {
      WriteFile(path, "new " + std::to_string(i));
      kept.emplace_back(path, old_text);
    }
    undo.Written(files[i].written);
  }
  ASSERT_TRUE(undo.Finish().number);
  const std::vector<UndoRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].entries.size(), kept.size());
  const UndoReport report = UndoRun(std::nullopt);
  EXPECT_TRUE(report.all_done) << report.summary;
  for (const auto& [path, old_text] : kept) EXPECT_TRUE(ReadFile(path) == old_text) << path;
}

TEST(Undo, NamesFilesChangedSinceAndRestoresTheRest) {
  // Each change is one that a check of size or time alone would miss, or the reverse.
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"appended", [](const std::string& path) { WriteFile(path, ReadFile(path) + "more"); }},
      {"same size, same time", [](const std::string& path) {
         const std::int64_t modified = ModifiedOf(path);
         WriteFile(path, "XYZ!");
         SetModified(path, modified);
       }},
      {"touched only", [](const std::string& path) { SetModified(path, 1'500'000'000 * kSecond); }},
      {"removed", [](const std::string& path) { platform::DeleteFile(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedStateHome home;
    TempDir dir;
    const std::string changed = dir / "changed.txt";
    const std::string kept = dir / "kept.txt";
    WriteFile(changed, "abc!");
    WriteFile(kept, "abc");
    ASSERT_TRUE(RecordedReplace({changed, kept}, false));
    const std::optional<std::string> left =
        testsupport::EntryExists(changed) ? std::optional(ReadFile(changed)) : std::nullopt;
    c.change(changed);
    const std::optional<std::string> now =
        testsupport::EntryExists(changed) ? std::optional(ReadFile(changed)) : std::nullopt;

    const UndoReport report = UndoRun(std::nullopt);
    EXPECT_FALSE(report.all_done);
    EXPECT_EQ(report.summary,
              std::string(msg::kUndoDone) + "\r\n\r\n" + changed + "\r\n" + msg::kUndoChangedSince);
    EXPECT_EQ(ReadFile(kept), "abc");
    EXPECT_EQ(testsupport::EntryExists(changed) ? std::optional(ReadFile(changed)) : std::nullopt, now);
    (void)left;
  }
}

TEST(Undo, RefusesABackupThatNoLongerHoldsTheOldText) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  WriteFile(path, "abc");
  ASSERT_TRUE(RecordedReplace({path}, true));
  WriteFile(path + ".bak", "abd");
  const UndoReport report = UndoRun(std::nullopt);
  EXPECT_EQ(report.summary, std::string(msg::kUndoDone) + "\r\n\r\n" + path + "\r\n" + msg::kUndoNotRestored);
  EXPECT_EQ(ReadFile(path), "XYZ\r\n");
}

TEST(Undo, IsARunOfItsOwnThatCanBeUndone) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  WriteFile(path, "abc abc");
  const std::optional<std::uint64_t> replaced = RecordedReplace({path}, false);
  ASSERT_TRUE(replaced);
  const UndoReport undone = UndoRun(std::nullopt);
  ASSERT_TRUE(undone.kept.number);
  EXPECT_EQ(undone.undone, *replaced);
  EXPECT_EQ(ReadFile(path), "abc abc");
  // The latest run is now the undo: undoing it brings the replacement back.
  EXPECT_TRUE(UndoRun(std::nullopt).all_done);
  EXPECT_EQ(ReadFile(path), "XYZ XYZ\r\n");
  // The replacement's own record no longer matches the file: the same text, written anew at another time.
  EXPECT_FALSE(UndoRun(*replaced).all_done);
  EXPECT_EQ(ReadFile(path), "XYZ XYZ\r\n");
  const std::vector<UndoRecord> records = Records();
  // An undo that restored nothing has nothing to record.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].operation, UndoOperation::kRestore);
  EXPECT_EQ(records[2].operation, UndoOperation::kReplace);
}

TEST(Undo, KeepsOnlyTheLatestRuns) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  for (std::size_t i = 0; i < kUndoMaxRuns + 3; ++i) {
    WriteFile(path, "abc" + std::to_string(i));
    ASSERT_EQ(RecordedReplace({path}, false), i + 1);
  }
  const std::vector<UndoRecord> records = Records();
  ASSERT_EQ(records.size(), kUndoMaxRuns);
  EXPECT_EQ(records.front().number, kUndoMaxRuns + 3);
  EXPECT_EQ(records.back().number, 4u);
  EXPECT_THROW(UndoRun(3), EUndoRefused);
  // The oldest kept run still undoes: its file was changed since, and is named.
  EXPECT_FALSE(UndoRun(4).all_done);
  EXPECT_TRUE(UndoRun(kUndoMaxRuns + 3).all_done);
  EXPECT_EQ(ReadFile(path), "abc" + std::to_string(kUndoMaxRuns + 2));
}

TEST(Undo, RefusesADamagedRecordAndTouchesNothing) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& record);
  };
  const Case cases[] = {
      {"cut short", [](const std::string& record) { WriteFile(record, ReadFile(record).substr(0, 70)); }},
      {"index changed",
       [](const std::string& record) {
         std::string bytes = ReadFile(record);
         bytes[bytes.size() - 3] ^= 1;
         WriteFile(record, bytes);
       }},
      {"empty", [](const std::string& record) { WriteFile(record, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedStateHome home;
    TempDir dir;
    const std::string older = dir / "older.txt";
    const std::string path = dir / "a.txt";
    WriteFile(older, "abc");
    ASSERT_TRUE(RecordedReplace({older}, false));
    WriteFile(path, "abc");
    ASSERT_TRUE(RecordedReplace({path}, false));
    c.damage(Records().front().path);
    // A record that a killed run was writing lies beside; it is never taken for a run.
    WriteFile(platform::UndoRecordsFolder(false) + "/t-abcdef", "half");

    const std::vector<UndoRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].damaged);
    EXPECT_FALSE(records[1].damaged);
    try {
      UndoRun(std::nullopt);
      ADD_FAILURE() << "no refusal";
    } catch (const EUndoRefused& e) {
      EXPECT_STREQ(e.what(),
                   "実行 2 の記録は壊れているため（書き込みの途中で中断されたか、後から変更されました）、"
                   "何も元に戻していません");
    }
    EXPECT_EQ(ReadFile(path), "XYZ\r\n");
    EXPECT_EQ(ReadFile(older), "XYZ\r\n");
  }
}

TEST(Undo, RestoresNothingFromAnOldTextThatWasDamaged) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  WriteFile(path, "abc old text");
  ASSERT_TRUE(RecordedReplace({path}, false));
  const std::string record = Records().front().path;
  std::string bytes = ReadFile(record);
  const std::size_t at = bytes.find("abc old text");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'A';
  WriteFile(record, bytes);
  const UndoReport report = UndoRun(std::nullopt);
  EXPECT_EQ(report.summary, std::string(msg::kUndoDone) + "\r\n\r\n" + path + "\r\n" + msg::kUndoNotRestored);
  EXPECT_EQ(ReadFile(path), "XYZ old text\r\n");
}

// Returns the names of the kept files in the store, sorted.
std::vector<std::string> KeptFiles() {
  std::vector<std::string> names;
  for (const platform::FindEntry& entry : platform::FindEntries(platform::UndoRecordsFolder(false), "k-*")) {
    names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Returns a text of about size bytes, "abc" on every line.
std::string LargeText(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "abc " + std::to_string(i) + " \x83\x5c\r\n";
  return text;
}

// A large file's old text is the replaced file itself, kept beside the record instead of copied into it,
// whether the file is replaced whole or by pieces; a small one's is copied. Where the platform keeps no
// file by name, every old text is copied.
TEST(Undo, KeepsTheOldTextOfALargeFileAsTheReplacedFileItself) {
  struct Case {
    const char* name;
    std::size_t size;
    bool kept_by_name;
  };
  const Case cases[] = {{"small", 1000, false},
                        {"large, whole", 1u << 20, platform::CanKeepReplacedByName()},
                        {"large, by pieces", 3u << 20, platform::CanKeepReplacedByName()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedStateHome home;
    TempDir dir;
    const std::string path = dir / "a.txt";
    const std::string text = LargeText(c.size);
    WriteFile(path, text);
    ASSERT_TRUE(RecordedReplace({path}, false));
    const std::string record = Records().front().path;
    const std::vector<std::string> kept = KeptFiles();
    if (c.kept_by_name) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_TRUE(ReadFile(platform::UndoRecordsFolder(false) + "/" + kept[0]) == text);
      EXPECT_LT(ReadFile(record).size(), 1000u);
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_GT(ReadFile(record).size(), text.size());
    }
    EXPECT_TRUE(UndoRun(std::nullopt).all_done);
    EXPECT_TRUE(ReadFile(path) == text);
  }
}

// A kept file changed since is not used: the file it was kept for stays as the run left it.
TEST(Undo, RestoresNothingFromAKeptFileThatWasChanged) {
  if (!platform::CanKeepReplacedByName()) GTEST_SKIP() << "old texts are copied into the record here";
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  WriteFile(path, LargeText(1u << 20));
  ASSERT_TRUE(RecordedReplace({path}, false));
  const std::string replaced = ReadFile(path);
  ASSERT_EQ(KeptFiles().size(), 1u);
  const std::string kept = platform::UndoRecordsFolder(false) + "/" + KeptFiles()[0];
  std::string bytes = ReadFile(kept);
  bytes[10] ^= 1;
  WriteFile(kept, bytes);
  const UndoReport report = UndoRun(std::nullopt);
  EXPECT_EQ(report.summary, std::string(msg::kUndoDone) + "\r\n\r\n" + path + "\r\n" + msg::kUndoNotRestored);
  EXPECT_TRUE(ReadFile(path) == replaced);
}

// Kept files go with their records, and those of a killed run (its working record held by nobody) or of
// no record at all go at the next run's end; those of the records kept stay.
TEST(Undo, KeptFilesGoWithTheirRecords) {
  if (!platform::CanKeepReplacedByName()) GTEST_SKIP() << "old texts are copied into the record here";
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  for (std::size_t i = 0; i < kUndoMaxRuns + 2; ++i) {
    WriteFile(path, LargeText(300u << 10) + std::to_string(i));
    ASSERT_TRUE(RecordedReplace({path}, false));
  }
  EXPECT_EQ(KeptFiles().size(), kUndoMaxRuns);
  const std::string folder = platform::UndoRecordsFolder(false);
  WriteFile(folder + "/t-abcdef", "half a record");
  WriteFile(folder + "/k-abcdef-1", "a killed run's old text");
  WriteFile(folder + "/k-zzzzzz-3", "nobody's");
  WriteFile(path, LargeText(300u << 10));
  ASSERT_TRUE(RecordedReplace({path}, false));
  const std::vector<std::string> kept = KeptFiles();
  EXPECT_EQ(kept.size(), kUndoMaxRuns);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "k-abcdef-1"), 0);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "k-zzzzzz-3"), 0);
  // Every record still undoes from its own kept file.
  for (const UndoRecord& record : Records()) EXPECT_FALSE(record.damaged);
  EXPECT_TRUE(UndoRun(std::nullopt).all_done);
  EXPECT_TRUE(ReadFile(path) == LargeText(300u << 10));
}

// Appends value to out as little-endian bytes.
template <typename T>
void PutLittleEndian(std::string& out, T value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8) out += static_cast<char>(bits & 0xff);
}

// A record written by an earlier version of the program (no kept files) still lists and undoes.
TEST(Undo, UndoesARecordOfTheEarlierLayout) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  const std::string path = dir / "a.txt";
  const std::string old_text = "abc old\r\n";
  const std::string new_text = "XYZ old\r\n";
  WriteFile(path, new_text);
  const platform::FileStatus left = *platform::StatusOf(path, true);

  std::string index;
  PutLittleEndian<std::uint32_t>(index, 1);  // a content entry
  PutLittleEndian<std::uint64_t>(index, path.size());
  index += path;
  PutLittleEndian<std::int64_t>(index, left.size);
  PutLittleEndian<std::int64_t>(index, left.modified_ns);
  PutLittleEndian<std::uint64_t>(index, TextHashOf(new_text));
  PutLittleEndian<std::uint64_t>(index, 0);  // no backup
  PutLittleEndian<std::uint64_t>(index, 56);
  PutLittleEndian<std::uint64_t>(index, old_text.size());
  PutLittleEndian<std::uint64_t>(index, TextHashOf(old_text));
  const auto header = [&](std::uint64_t checksum) {
    std::string out("ZRVUNDO\0", 8);
    PutLittleEndian<std::uint32_t>(out, 2);
    PutLittleEndian<std::uint32_t>(out, 1);  // a replacement
    PutLittleEndian<std::int64_t>(out, 0);
    PutLittleEndian<std::uint64_t>(out, 1);
    PutLittleEndian<std::uint64_t>(out, 56 + old_text.size());
    PutLittleEndian<std::uint64_t>(out, index.size());
    PutLittleEndian<std::uint64_t>(out, checksum);
    return out;
  };
  Hash64 checksum;
  checksum.Add(header(0));
  checksum.Add(index);
  const std::string folder = platform::UndoRecordsFolder(true);
  WriteFile(folder + "/r-0000000007", header(checksum.Value()) + old_text + index);

  const std::vector<UndoRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].damaged);
  EXPECT_TRUE(UndoRun(7).all_done);
  EXPECT_EQ(ReadFile(path), old_text);
}

TEST(Undo, RefusesWhenNothingIsRecorded) {
  testsupport::ScopedStateHome home;
  try {
    UndoRun(std::nullopt);
    ADD_FAILURE() << "no refusal";
  } catch (const EUndoRefused& e) {
    EXPECT_STREQ(e.what(), msg::kUndoNothing);
  }
  // A dry run records nothing.
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  FileList list = {dir / "a.txt"};
  ReplaceOptions options;
  options.search = "abc";
  options.dry_run = true;
  UndoRecorder undo(UndoOperation::kReplace);
  options.undo = &undo;
  regex::TAWKStr awk;
  ReplaceText(list, options, awk);
  EXPECT_FALSE(undo.Finish().number);
  EXPECT_TRUE(Records().empty());
}

#ifndef _WIN32
TEST(Undo, KeepsTheStorePrivate) {
  testsupport::ScopedStateHome home;
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  ASSERT_TRUE(RecordedReplace({dir / "a.txt"}, false));
  const std::string folder = platform::UndoRecordsFolder(false);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(platform::StatusOf(folder, false)->permissions & 0777, 0700u);
  EXPECT_EQ(platform::StatusOf(Records().front().path, false)->permissions & 0777, 0600u);
}
#endif

}  // namespace
}  // namespace batch
