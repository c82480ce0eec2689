/*
 * Runs ReplaceText on files in a temporary folder and checks their bytes, their backups, the
 * caller's list and the report. The list is walked from its last entry to its first, which decides
 * the order of the counts, of the paths in the summary, and of the files already rewritten when an
 * error ends the run. Files that cannot be loaded or saved are dropped from the list, while files
 * with zero bytes or Unicode text are left alone and stay in it. Pattern, template and write
 * errors come out as exceptions, and the tests then check that the original content is still
 * there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "batch/operations.h"
#include "platform/errors.h"
#include "regex/regex.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using batchtest::FolderNames;
using batchtest::HeldFile;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Counts = std::vector<std::pair<std::string, std::int64_t>>;

// Closes the block of files that were dropped from the list; the files named in the two blocks
// below stay in it.
constexpr char kRemovedBlock[] =
    "以上のファイルは見つからないか読み取り専用のため、\r\nリストから削除しました。";
constexpr char kZeroByteSentence[] = "以上のファイルはNUL文字（0x00）を含むため、変更せずに残しました。";
constexpr char kNotShiftJisSentence[] =
    "以上のファイルはシフトJISではなくUTF-8またはUTF-16のテキストのため、変更せずに残しました。";

// Each test gets its own folder and its own expression object, so neither files nor a pattern
// carry over from one test to another.
class ReplaceTextTest : public testing::Test {
 protected:
  // The search runs over text whose lines are joined with CR LF, so the expression object is given
  // the same separator.
  ReplaceTextTest() { awk_.SetLineSeparator(regex::mcls_CRLF); }

  // Plain-mode options: search abc, replace with x, backup as given.
  static ReplaceOptions Plain(bool backup) {
    // use_regexp keeps its default, which is the plain search; Regex further down turns it on.
    ReplaceOptions options;
    options.search = "abc";
    options.replacement = "x";
    options.backup = backup;
    return options;
  }

  // The list is passed on by reference because the run drops entries from it. Several calls within
  // one test share the same awk_.
  ReplaceReport Run(FileList& list, const ReplaceOptions& options) {
    return ReplaceText(list, options, awk_);
  }

  TempDir dir_;
  regex::TAWKStr awk_;
};

TEST_F(ReplaceTextTest, RewritesEveryFileWithCrLfAndBacksItUp) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt", c = dir_ / "c.txt";
  // Joined, this is "abc\r\nxabcabc\r\n". One match in the first line and two in the second give
  // "x\r\nxxx\r\n" and a count of 3.
  WriteFile(a, "abc\nxabcabc");
  WriteFile(b, "none\n");
  WriteFile(c, "");
  FileList list = {a, b, c};

  const ReplaceReport report = Run(list, Plain(true));

  EXPECT_EQ(ReadFile(a), "x\r\nxxx\r\n");
  EXPECT_EQ(ReadFile(b), "none\r\n");  // saved although nothing matched
  // An empty file has no last line to end, so it gains no CR LF.
  EXPECT_EQ(ReadFile(c), "");
  // The backup holds the bytes as they were on disk, with the LF and without a final line end, not
  // the joined text.
  EXPECT_EQ(ReadFile(a + ".bak"), "abc\nxabcabc");
  EXPECT_EQ(ReadFile(b + ".bak"), "none\n");
  EXPECT_EQ(ReadFile(c + ".bak"), "");
  EXPECT_EQ(report.summary, "置換終了");
  EXPECT_TRUE(report.all_done);
  EXPECT_EQ(report.counts, (Counts{{c, 0}, {b, 0}, {a, 3}}));  // last entry first
  EXPECT_EQ(list, (FileList{a, b, c}));
  // Apart from the backups nothing new is left in the folder, such as a temporary file.
  EXPECT_EQ(FolderNames(dir_.path()),
            (std::vector<std::string>{"a.txt", "a.txt.bak", "b.txt", "b.txt.bak", "c.txt", "c.txt.bak"}));
}

TEST_F(ReplaceTextTest, BackupOffLeavesNoOtherFileAndBackupReplacesTheFormerOne) {
  const std::string a = dir_ / "a.txt";
  WriteFile(a, "abc");
  FileList list = {a};
  Run(list, Plain(false));
  EXPECT_EQ(FolderNames(dir_.path()), std::vector<std::string>{"a.txt"});

  // A backup extension is used as typed, leading blank included; a second run replaces the backup with
  // the file as the first run left it.
  ReplaceOptions options = Plain(true);
  options.search = "x";
  options.replacement = "y";
  // A dot is put before the extension, so this makes "a.txt. old".
  options.backup_ext = " old";
  Run(list, options);
  // The run above has turned x into y, so x is put back to give the next run something to replace.
  WriteFile(a, "x\r\n");
  Run(list, options);
  EXPECT_EQ(ReadFile(a + ". old"), "x\r\n");
  EXPECT_EQ(ReadFile(a), "y\r\n");
}

TEST_F(ReplaceTextTest, NamesFilesThatCannotBeLoadedOrSavedInWalkOrderAndDropsThem) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt", c = dir_ / "missing.txt";
  const std::string d = dir_ / "readonly.txt", e = dir_ / "reader.txt";
  for (const std::string& path : {a, b, d, e}) WriteFile(path, "abc");
  chmod(d.c_str(), 0444);
  // The exclusive holder of b.txt and the mere reader of e.txt both cause a failure here, the
  // reader because the file cannot be saved while it is held.
  HeldFile writer(b, /*exclusive=*/true);
  HeldFile reader(e, /*exclusive=*/false);
  FileList list = {a, b, c, d, e};

  const ReplaceReport report = Run(list, Plain(false));

  // The paths run from the last entry to the first, and one block serves missing, held and
  // read-only files alike.
  EXPECT_EQ(report.summary,
            "置換終了\r\n\r\n" + e + "\r\n" + d + "\r\n" + c + "\r\n" + b + "\r\n" + kRemovedBlock);
  EXPECT_FALSE(report.all_done);
  EXPECT_EQ(list, FileList{a});
  EXPECT_EQ(ReadFile(a), "x\r\n");
  // The exclusive hold on b.txt is given up before the file is read back.
  writer.Release();
  for (const std::string& path : {b, d, e}) EXPECT_EQ(ReadFile(path), "abc") << path;
}

TEST_F(ReplaceTextTest, BackupFailuresLeaveTheFileUnchanged) {
  // A read-only file gets its backup but cannot be saved; a file that a reader holds cannot be opened
  // without sharing for its backup; a read-only backup in the way cannot be replaced.
  const std::string ro = dir_ / "ro.txt", held = dir_ / "held.txt", blocked = dir_ / "blocked.txt";
  for (const std::string& path : {ro, held, blocked}) WriteFile(path, "abc");
  chmod(ro.c_str(), 0444);
  WriteFile(blocked + ".bak", "old");
  chmod((blocked + ".bak").c_str(), 0444);
  HeldFile reader(held, /*exclusive=*/false);
  FileList list = {ro, held, blocked};

  const ReplaceReport report = Run(list, Plain(true));

  EXPECT_EQ(report.summary,
            "置換終了\r\n\r\n" + blocked + "\r\n" + held + "\r\n" + ro + "\r\n" + kRemovedBlock);
  // With a backup asked for, each of the three failures costs the entry its place in the list,
  // whether the backup or the save went wrong.
  EXPECT_TRUE(list.empty());
  for (const std::string& path : {ro, held, blocked}) EXPECT_EQ(ReadFile(path), "abc") << path;
  // The backup is made before the save is tried, so it stays behind even though ro.txt itself was
  // never changed.
  EXPECT_EQ(ReadFile(ro + ".bak"), "abc");
  EXPECT_FALSE(batchtest::Exists(held + ".bak"));
  EXPECT_EQ(ReadFile(blocked + ".bak"), "old");
  EXPECT_EQ(FolderNames(dir_.path()),
            (std::vector<std::string>{"blocked.txt", "blocked.txt.bak", "held.txt", "ro.txt", "ro.txt.bak"}));
}

TEST_F(ReplaceTextTest, FileWithZeroByteIsLeftAloneNamedAndKept) {
  const std::string bin = dir_ / "utf16.txt", gone = dir_ / "gone.txt", text = dir_ / "t.txt";
  // The length is given because the text holds zero bytes and would otherwise end after the first
  // "a". It has no byte order mark, so the zero bytes are what rules it out.
  const std::string utf16("a\0b\0c\0\n\0abc", 11);
  WriteFile(bin, utf16);
  WriteFile(text, "abc");
  FileList list = {bin, gone, text};

  const ReplaceReport report = Run(list, Plain(true));

  EXPECT_EQ(ReadFile(bin), utf16);
  // The content is judged before the backup is made, so a file that is left alone gets none.
  EXPECT_FALSE(batchtest::Exists(bin + ".bak"));
  EXPECT_EQ(ReadFile(text), "x\r\n");
  // Dropped files are named before those with zero bytes, whatever their order in the walk.
  EXPECT_EQ(report.summary, "置換終了\r\n\r\n" + gone + "\r\n" + kRemovedBlock + "\r\n\r\n" + bin + "\r\n" +
                                kZeroByteSentence);
  EXPECT_FALSE(report.all_done);
  EXPECT_EQ(list, (FileList{bin, text}));
}

TEST_F(ReplaceTextTest, TextThatIsNotShiftJisIsLeftAloneNamedAndNoFailure) {
  // "abc" and a Japanese word in each encoding, beside a Shift-JIS file and a binary; a Shift-JIS
  // replacement would have damaged every one of them.
  const std::string utf8 = dir_ / "utf8.txt", bom = dir_ / "bom.txt", utf16 = dir_ / "utf16.txt";
  const std::string sjis = dir_ / "sjis.txt", bin = dir_ / "image.png";
  const std::string utf8_bytes = "abc \xE8\xA1\xA8\xE7\xA4\xBA abc\n";
  // The literal is split because "a" is a hexadecimal digit and would be read as part of \xBF.
  // After the mark the text is plain ASCII, so the mark alone rules the file out.
  const std::string bom_bytes =
      "\xEF\xBB\xBF"
      "abc\n";
  // Split for the same reason after \xFE. This text holds zero bytes as well, yet the summary
  // names it as Unicode and not as binary, because the byte order mark decides.
  const std::string utf16_bytes(
      "\xFF\xFE"
      "a\0b\0c\0\x68\x88",
      10);
  const std::string bin_bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  WriteFile(utf8, utf8_bytes);
  WriteFile(bom, bom_bytes);
  WriteFile(utf16, utf16_bytes);
  // The trail byte 0x5C and the other double-byte values must come through unchanged, with only
  // "abc" replaced and the line end rewritten.
  WriteFile(sjis, "abc \x95\x5C\x8E\xA6\n");
  WriteFile(bin, bin_bytes);
  FileList list = {utf8, bom, utf16, sjis, bin};

  const ReplaceReport report = Run(list, Plain(true));

  EXPECT_EQ(ReadFile(sjis), "x \x95\x5C\x8E\xA6\r\n");
  EXPECT_EQ(ReadFile(utf8), utf8_bytes);
  EXPECT_EQ(ReadFile(bom), bom_bytes);
  EXPECT_EQ(ReadFile(utf16), utf16_bytes);
  EXPECT_EQ(ReadFile(bin), bin_bytes);
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"bom.txt", "image.png", "sjis.txt",
                                                                "sjis.txt.bak", "utf16.txt", "utf8.txt"}));
  EXPECT_EQ(report.summary, "置換終了\r\n\r\n" + bin + "\r\n" + kZeroByteSentence + "\r\n\r\n" + utf16 +
                                "\r\n" + bom + "\r\n" + utf8 + "\r\n" + kNotShiftJisSentence);
  EXPECT_FALSE(report.all_done);
  // Leaving a file alone is not a failure: all_done is false, but failed stays false too.
  EXPECT_FALSE(report.failed);
  // Only a file that was really worked on has a count; the four others do not appear even with 0.
  EXPECT_EQ(report.counts, (Counts{{sjis, 1}}));
  EXPECT_EQ(list.size(), 5u);
}

#ifdef _WIN32
// Defined here as well, so that the test is still listed, as skipped and with its reason.
TEST_F(ReplaceTextTest, SymbolicAndHardLinksSurvive) { GTEST_SKIP() << "makes symbolic links, which Wine does not, and compares inodes"; }
#else
// Moving a new file over either name would break the link: link.txt would turn into a regular
// file, and second.txt would keep the old text.
TEST_F(ReplaceTextTest, SymbolicAndHardLinksSurvive) {
  const std::string target = dir_ / "target.txt", link = dir_ / "link.txt";
  const std::string first = dir_ / "first.txt", second = dir_ / "second.txt";
  WriteFile(target, "abc");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  WriteFile(first, "abc");
  // The leading :: is needed because the local variable link hides the function of that name.
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
  const ino_t inode = batchtest::LinkStat(first).st_ino;
  FileList list = {link, first};

  Run(list, Plain(false));

  EXPECT_TRUE(S_ISLNK(batchtest::LinkStat(link).st_mode));
  EXPECT_EQ(ReadFile(target), "x\r\n");
  // The same inode with two names shows that the new text was written into the existing file.
  EXPECT_EQ(batchtest::LinkStat(first).st_ino, inode);
  EXPECT_EQ(batchtest::LinkStat(first).st_nlink, 2u);
  EXPECT_EQ(ReadFile(second), "x\r\n");
  EXPECT_EQ(FolderNames(dir_.path()),
            (std::vector<std::string>{"first.txt", "link.txt", "second.txt", "target.txt"}));
}
#endif

#ifdef _WIN32
TEST_F(ReplaceTextTest, SavedFileKeepsPermissionBitsAndOwner) { GTEST_SKIP() << "checks Linux mode bits and owners"; }
#else
TEST_F(ReplaceTextTest, SavedFileKeepsPermissionBitsAndOwner) {
  const std::string a = dir_ / "a.sh";
  WriteFile(a, "abc");
  chmod(a.c_str(), 0751);
  // Giving a file to another owner needs root, so the owner is set and checked only then; the mode
  // bits are checked in either case.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(a.c_str(), 4321, 8765), 0);
  }
  FileList list = {a};

  Run(list, Plain(false));

  const struct stat st = batchtest::LinkStat(a);
  // The mask takes in the set-id and sticky bits too, so none of these may be gained on the way.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(ReadFile(a), "x\r\n");
}
#endif

#ifdef _WIN32
TEST_F(ReplaceTextTest, WriteThatFailsPartWayLeavesOriginalAndBackupIntact) { GTEST_SKIP() << "needs a file-size limit in a child process (fork, setrlimit)"; }
#else
TEST_F(ReplaceTextTest, WriteThatFailsPartWayLeavesOriginalAndBackupIntact) {
  // Every LF becomes CR LF, so the new text outgrows the limit that the original stays under.
  std::string original;
  for (int i = 0; i < 20000; ++i) original += "abc\n";  // 80,000 bytes, 100,000 after the rewrite
  struct Case {
    const char* name;
    bool hard_link;
    bool backup;
    // 90000 lies between the old size of 80,000 and the new one of 100,000, so the old text fits
    // and the new one does not. 65536 is below both, so even the backup copy fails.
    rlim_t limit;
  };
  const Case cases[] = {
      {"single name", false, false, 90000},
      {"hard link", true, false, 90000},
      {"backup", false, true, 65536},  // the backup copy itself fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string a = dir / "a.txt", other = dir / "other.txt";
    WriteFile(a, original);
    // With a second name the file cannot simply be replaced by a new one, so after the failure
    // both names must still show the original.
    if (c.hard_link) {
      ASSERT_EQ(link(a.c_str(), other.c_str()), 0);
    }
    if (c.backup) WriteFile(a + ".bak", "good old backup");
    FileList list = {a};
    ReplaceOptions options = Plain(c.backup);
    // Matches nothing, so the text grows only through its line ends.
    options.search = "zzz";

    const int code = batchtest::RunLimited(c.limit, [&] {
      try {
        ReplaceText(list, options, awk_);
      } catch (const platform::EWriteError& e) {
        // The message must name the file that could not be written, the backup or the text itself.
        // With another message the exception is swallowed and the exit code below does not match.
        if (std::string(e.what()) == "ファイル " + a + (c.backup ? ".bak" : "") + " に書き込めません") throw;
      }
    });

    EXPECT_EQ(code, batchtest::kChildThrew);
    EXPECT_TRUE(ReadFile(a) == original);
    if (c.hard_link) {
      EXPECT_TRUE(ReadFile(other) == original);
    }
    if (c.backup) {
      // The former backup survives when the new one cannot be completed.
      EXPECT_EQ(ReadFile(a + ".bak"), "good old backup");
    }
    // Put together in sorted order, as FolderNames gives the names; a half-written extra file
    // would show up here.
    std::vector<std::string> expected = {"a.txt"};
    if (c.backup) expected.push_back("a.txt.bak");
    if (c.hard_link) expected.push_back("other.txt");
    EXPECT_EQ(FolderNames(dir.path()), expected);
  }
}
#endif

#ifdef _WIN32
TEST_F(ReplaceTextTest, FolderThatTakesNoNewFileIsWrittenInPlaceAndRestoredOnFailure) { GTEST_SKIP() << "needs another user and a child process (fork)"; }
#else
TEST_F(ReplaceTextTest, FolderThatTakesNoNewFileIsWrittenInPlaceAndRestoredOnFailure) {
  // Only an administrator can play a user who may write the file but not its folder.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  std::string original;
  std::string rewritten;
  for (int i = 0; i < 20000; ++i) {
    original += "abc\n";     // 80,000 bytes
    rewritten += "abc\r\n";  // 100,000 bytes
  }
  struct Case {
    rlim_t limit;
    int code;
    // Refers to one of the two strings above, which outlive the table.
    const std::string& result;
  };
  const Case cases[] = {
      {RLIM_INFINITY, batchtest::kChildReturned, rewritten},
      {90000, batchtest::kChildThrew, original},  // fails part-way in place; the original is written back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    TempDir dir;
    const std::string a = dir / "a.txt";
    WriteFile(a, original);
    // The file may be written by everyone, but the folder only by its owner. The other user can
    // therefore change a.txt but cannot create a new file beside it.
    chmod(a.c_str(), 0666);
    chmod(dir.path().c_str(), 0755);
    const ino_t inode = batchtest::LinkStat(a).st_ino;
    FileList list = {a};
    ReplaceOptions options = Plain(false);
    options.search = "zzz";

    const int code = batchtest::RunLimited(c.limit, [&] {
      // The group has to change first, since after giving up root the process could no longer do
      // so. A failed switch leaves at once, without running the replacement.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      ReplaceText(list, options, awk_);
    });

    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(ReadFile(a) == c.result);
    // The inode is the same after success and after failure: the text was written, or written
    // back, into the file itself.
    EXPECT_EQ(batchtest::LinkStat(a).st_ino, inode);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"a.txt"});
  }
}
#endif

TEST_F(ReplaceTextTest, DryRunCountsAndTouchesNothing) {
  const std::string a = dir_ / "a.txt", ro = dir_ / "ro.txt";
  WriteFile(a, "abc\nabc");
  WriteFile(ro, "abc");
  // Even a dry run finds that this file could not be saved, so it is reported and dropped as in a
  // real run.
  chmod(ro.c_str(), 0444);
  FileList list = {a, ro};
  ReplaceOptions options = Plain(true);
  options.dry_run = true;

  const ReplaceReport report = Run(list, options);

  EXPECT_EQ(report.counts, (Counts{{a, 2}}));
  EXPECT_EQ(report.summary, "置換終了\r\n\r\n" + ro + "\r\n" + kRemovedBlock);
  EXPECT_EQ(list, FileList{a});
  // Two matches were counted, but the file keeps its LF and gets no backup although one was asked
  // for.
  EXPECT_EQ(ReadFile(a), "abc\nabc");
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"a.txt", "ro.txt"}));
}

TEST_F(ReplaceTextTest, ReportsEachFileBeforeWorkingOnIt) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt";
  WriteFile(a, "abc");
  FileList list = {a, b};
  std::vector<std::string> seen;
  Progress progress;
  // done counts the files finished before this one, so the first call passes 0.
  progress.on_file = [&](std::size_t done, std::size_t total, const std::string& path) {
    seen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + path);
  };
  ReplaceText(list, Plain(false), awk_, progress);
  // b.txt does not exist and is reported all the same, because the call comes before the file is
  // opened.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/2 " + b, "1/2 " + a}));
}

// Regular-expression mode.

ReplaceOptions Regex(std::string pattern, std::string replacement, bool backup = false) {
  ReplaceOptions options;
  options.search = std::move(pattern);
  options.replacement = std::move(replacement);
  options.use_regexp = true;
  options.backup = backup;
  return options;
}

TEST_F(ReplaceTextTest, RegexReplacesOverTheJoinedText) {
  struct Case {
    std::string text, pattern, replacement, result;
  };
  // A result is joined once more before it is saved: "a-b\r\n" becomes "a\nb\r\n" and then
  // "a\r\nb\r\n". In "&&" each & stands for the match, so d becomes dd. For "x*" the empty matches
  // lie before a, before b and before the line end.
  const Case cases[] = {
      {"abc\na\nc\n", "a.c", "X", "X\r\na\r\nc\r\n"},        // "." matches no line end
      {"a-b", "-", "\\n", "a\r\nb\r\n"},                     // an inserted LF is written back as CR LF
      {"C:\\d\x83\x5C\n", "d", "&&", "C:\\dd\x83\x5C\r\n"},  // backslashes stay where nothing matches
      {"ab", "x*", "-", "-a-b-\r\n"},                        // empty matches before every character
      {"ab\ncd", "$", ";", "ab;\r\ncd;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " / " + c.pattern);
    const std::string a = dir_ / "a.txt";
    WriteFile(a, c.text);
    FileList list = {a};
    Run(list, Regex(c.pattern, c.replacement));
    EXPECT_EQ(ReadFile(a), c.result);
  }
}

TEST_F(ReplaceTextTest, PatternErrorEndsRunBeforeAnyContentChanges) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt", gone = dir_ / "gone.txt";
  WriteFile(a, "abc\n");
  WriteFile(b, "abc\n");
  // The missing file is last in the list and so comes first: it is dropped, then b.txt meets the
  // pattern error, and a.txt is never reached.
  FileList list = {a, b, gone};

  try {
    Run(list, Regex("[abc", "x", /*backup=*/true));
    FAIL() << "no error";
  } catch (const regex::ERegExpParser& e) {
    EXPECT_STREQ(e.what(), "右ブラケット\"]\"が必要です");
    // Positions count from 1, so 5 is just past the four characters of the pattern, where the
    // bracket is missing.
    EXPECT_EQ(e.ErrorPos(), 5);
  }
  EXPECT_EQ(ReadFile(a), "abc\n");
  EXPECT_EQ(ReadFile(b), "abc\n");
  // The file at which the error arose already has its backup; the missing one stays dropped.
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"a.txt", "b.txt", "b.txt.bak"}));
  EXPECT_EQ(list, (FileList{a, b}));
}

TEST_F(ReplaceTextTest, TemplateErrorEndsRunAtTheFirstFileThatMatches) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt", c = dir_ / "c.txt";
  WriteFile(a, "abc\n");
  WriteFile(b, "abc\n");
  WriteFile(c, "none\n");
  // The walk takes c.txt, then b.txt. The template is first needed at a match, so c.txt passes
  // without an error and b.txt ends the run.
  FileList list = {a, b, c};

  try {
    Run(list, Regex("b", "\\xg"));
    FAIL() << "no error";
  } catch (const regex::ERegExpParser& e) {
    EXPECT_STREQ(e.what(), "不正な１６進数コード表記です。");
  }
  EXPECT_EQ(ReadFile(c), "none\r\n");  // processed first, nothing matched: rewritten
  EXPECT_EQ(ReadFile(b), "abc\n");
  EXPECT_EQ(ReadFile(a), "abc\n");
  // An error in the template drops no entry, not even the one it arose at.
  EXPECT_EQ(list, (FileList{a, b, c}));
}

TEST_F(ReplaceTextTest, TemplateZeroByteKeepsWhatFollowsIt) {
  const std::string a = dir_ / "a.txt";
  WriteFile(a, "a-b\n");
  FileList list = {a};
  // The template puts a zero byte into the new text. The check for zero bytes concerns the file as
  // it was read, so this one is still saved.
  Run(list, Regex("-", "\\0"));
  // The explicit length of 5 makes the comparison go past the zero byte, to the b and the line
  // end.
  EXPECT_EQ(ReadFile(a), std::string("a\0b\r\n", 5));
}

}  // namespace
}  // namespace batch
