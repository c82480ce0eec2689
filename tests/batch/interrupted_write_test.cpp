// Writes in place and their journals: a journal that a killed run left is completed into its file (every
// hard link sees the text) when the file holds what the interrupted write left, and dropped and named when
// the file was changed, put back, removed or replaced since, or the journal is damaged; one that a running
// write holds is skipped; a dry run leaves journals alone; a state folder that is a link or not private is
// never used; a journal that cannot be stored leaves the write as it was without one; an ordinary write makes
// no journal at all.
//
// A journal "left behind" is made as a killed run leaves it: PendingWrite::Store, and the object goes
// without Discard; the file then gets what the killed write left (Torn).
#include <gtest/gtest.h>
#ifdef _WIN32
// These tests make hard links with link(), point XDG_STATE_HOME and HOME elsewhere, check Linux mode bits
// and limit file sizes in child processes; on Windows they are skipped as a whole, with this reason.
TEST(InterruptedWriteTest, LinuxOnly) {
  GTEST_SKIP() << "the journal tests need link(), the XDG state folder, mode bits and fork";
}
#else
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch/messages.h"
#include "batch/operations.h"
#include "batch/safe_replace.h"
#include "batch/write_journal.h"
#include "platform/file.h"
#include "regex/regex.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using batchtest::Exists;
using batchtest::FolderNames;
using batchtest::HeldFile;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// No test of this program writes journals into the real home.
[[maybe_unused]] testing::Environment* const kPrivateStateHome =
    testing::AddGlobalTestEnvironment(new testsupport::PrivateStateHome);

// The user and group "nobody" of Debian.
constexpr uid_t kOtherUser = 65534;

// Returns what a write in place of new_text over old_text leaves when a kill cuts it short after written
// bytes (whole pages): the new text's start over the old text.
std::string Torn(const std::string& old_text, const std::string& new_text, std::size_t written) {
  std::string torn = new_text.substr(0, written);
  if (written < old_text.size()) torn += old_text.substr(written);
  return torn;
}

// Returns a text of blocks 4096-byte blocks, each line naming its block and word.
std::string Blocks(const std::string& word, std::size_t blocks) {
  std::string text;
  for (std::size_t i = 0; text.size() < blocks * 4096; ++i) text += word + " " + std::to_string(i) + "\r\n";
  text.resize(blocks * 4096);
  return text;
}

// A folder for the files and a state folder of the test's own.
class InterruptedWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("XDG_STATE_HOME");
    if (before != nullptr) saved_state_home_ = before;
    setenv("XDG_STATE_HOME", state_home_.c_str(), 1);
  }
  void TearDown() override { setenv("XDG_STATE_HOME", saved_state_home_.c_str(), 1); }

  // Returns the journals in the pending folder (none when it does not exist).
  std::vector<std::string> Journals() const {
    return Exists(pending_) ? FolderNames(pending_) : std::vector<std::string>{};
  }

  // Stores text as the new text of the file at path and lets the journal go as a killed run does; returns
  // the journal's name.
  std::string LeaveJournal(const std::string& path, const std::string& text) {
    const std::vector<std::string> before = Journals();
    platform::File target = platform::File::OpenForWrite(path);
    EXPECT_TRUE(target.IsOpen());
    EXPECT_TRUE(PendingWrite::Store(path, target, text).IsActive());
    for (const std::string& name : Journals()) {
      if (std::find(before.begin(), before.end(), name) == before.end()) return name;
    }
    ADD_FAILURE() << "no journal was left";
    return "";
  }

  // Writes a file of old_text at a.txt with a second name b.txt.
  void MakeTwins(const std::string& old_text) {
    WriteFile(a_, old_text);
    ASSERT_EQ(link(a_.c_str(), b_.c_str()), 0);
  }

  TempDir dir_;
  const std::string state_home_ = dir_ / "state";
  // The pending folder of the state folder in use.
  std::string pending_ = state_home_ + "/zorvan/pending";
  const std::string files_ = dir_ / "files";
  const std::string a_ = files_ + "/a.txt";
  const std::string b_ = files_ + "/b.txt";
  std::string saved_state_home_;
};

TEST_F(InterruptedWriteTest, AJournalLeftBehindIsWrittenWholeIntoEveryNameOfItsFile) {
  struct Case {
    const char* what;
    std::string old_text;
    std::string new_text;
    std::size_t written;  // bytes the killed write put in place
  };
  std::string with_zeros = Blocks("o", 3);
  with_zeros[5000] = '\0';
  std::string new_with_zeros = Blocks("n", 3);
  new_with_zeros[100] = '\0';
  new_with_zeros.replace(4094, 2, "\x83\x5C");
  const Case cases[] = {
      {"shorter text, cut before the end was cut off", Blocks("old", 4), Blocks("new", 2) + "end\r\n",
       8192 + 5},
      {"longer text, cut in the middle", Blocks("old", 1) + "x", Blocks("new", 3), 8192},
      {"the first pages only", Blocks("old", 3), Blocks("new", 3), 4096},
      {"written whole, journal left", Blocks("old", 2), "new\r\n", 5},
      {"zero bytes kept", with_zeros, new_with_zeros, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTwins(c.old_text);
    LeaveJournal(a_, c.new_text);
    WriteFile(a_, Torn(c.old_text, c.new_text, c.written));
    ASSERT_EQ(Journals().size(), 1u);

    const JournalReport report = FinishInterruptedWrites();
    EXPECT_EQ(report.completed, std::vector<std::string>{a_});
    EXPECT_TRUE(report.dropped.empty());
    EXPECT_TRUE(ReadFile(a_) == c.new_text);
    EXPECT_TRUE(ReadFile(b_) == c.new_text);
    EXPECT_EQ(batchtest::LinkStat(a_).st_nlink, 2u);
    EXPECT_TRUE(Journals().empty());
    ASSERT_EQ(unlink(b_.c_str()), 0);
  }
}

// A journal acts only on the very state its write left: whatever the user did to the file since wins, and
// the journal goes, named, so that it neither overwrites an edit later nor keeps a wiped file's text.
TEST_F(InterruptedWriteTest, AJournalWhoseFileChangedOrWentIsDroppedAndNamed) {
  const std::string old_text = Blocks("old", 3);
  const std::string new_text = Blocks("new", 3);
  const std::string torn = Torn(old_text, new_text, 4096);
  struct Case {
    const char* what;
    void (*change)(const std::string& path, const std::string& old_text, const std::string& torn);
  };
  const Case cases[] = {
      {"edited in place since (an editor's save)",
       [](const std::string& path, const std::string&, const std::string& torn) {
         WriteFile(path, torn.substr(0, 6000) + "the user's line\r\n" + torn.substr(6000));
       }},
      {"one byte changed in a block the write never reached",
       [](const std::string& path, const std::string&, const std::string& torn) {
         std::string edited = torn;
         edited[9000] = '!';
         WriteFile(path, edited);
       }},
      {"the backup copied back over it (cp file.bak file)",
       [](const std::string& path, const std::string& old_text, const std::string&) {
         WriteFile(path, old_text);
       }},
      {"cut short by the user", [](const std::string& path, const std::string&,
                                   const std::string& torn) { WriteFile(path, torn.substr(0, 4096)); }},
      {"deleted", [](const std::string& path, const std::string&,
                     const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); }},
      {"replaced by another file",
       [](const std::string& path, const std::string&, const std::string&) {
         WriteFile(path + ".new", "the user's own text\r\n");
         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      // ext4 gives the new file the number of the inode just freed: only its generation and birth time tell
      // the two apart.
      {"deleted and made anew",
       [](const std::string& path, const std::string&, const std::string& torn) {
         ASSERT_EQ(unlink(path.c_str()), 0);
         WriteFile(path, torn);
       }},
      {"replaced by a link to another file",
       [](const std::string& path, const std::string&, const std::string& torn) {
         WriteFile(path + ".other", torn);
         ASSERT_EQ(unlink(path.c_str()), 0);
         ASSERT_EQ(symlink((path + ".other").c_str(), path.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir files;
    const std::string path = files / "a.txt";
    WriteFile(path, old_text);
    LeaveJournal(path, new_text);
    WriteFile(path, torn);
    ASSERT_EQ(Journals().size(), 1u);
    c.change(path, old_text, torn);
    const bool exists = Exists(path);
    const std::string before = exists ? ReadFile(path) : "";

    const JournalReport report = FinishInterruptedWrites();
    EXPECT_EQ(report.dropped, std::vector<std::string>{path});
    EXPECT_TRUE(report.completed.empty());
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(Exists(path), exists);
    if (exists) {
      EXPECT_TRUE(ReadFile(path) == before);
    }
  }
}

TEST_F(InterruptedWriteTest, ADamagedJournalIsNeverWrittenIntoItsFile) {
  const std::string old_text = Blocks("old", 3);
  const std::string new_text = Blocks("new", 3);
  const std::string torn = Torn(old_text, new_text, 4096);
  for (const long offset : {-1L, 60L, 10000L}) {  // the new text, the header, the old blocks' hashes
    SCOPED_TRACE(offset);
    TempDir files;
    const std::string path = files / "a.txt";
    WriteFile(path, old_text);
    const std::string journal = pending_ + "/" + LeaveJournal(path, new_text);
    WriteFile(path, torn);
    std::string bytes = ReadFile(journal);
    const std::size_t at = offset < 0 ? bytes.size() - 100 : static_cast<std::size_t>(offset);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    WriteFile(journal, bytes);

    FinishInterruptedWrites();
    EXPECT_TRUE(ReadFile(path) == torn);
    EXPECT_TRUE(Journals().empty());
  }
}

// A dry run writes nothing, journals included; the next real run completes the journal and says so.
TEST_F(InterruptedWriteTest, ADryRunLeavesJournalsAndARealRunNamesWhatItCompleted) {
  const std::string old_text = Blocks("old", 3);
  const std::string new_text = Blocks("new", 3);
  const std::string torn = Torn(old_text, new_text, 8192);
  MakeTwins(old_text);
  LeaveJournal(a_, new_text);
  WriteFile(a_, torn);
  const std::string other = files_ + "/other.txt";
  WriteFile(other, "nothing to see\r\n");

  FileList list{other};
  ReplaceOptions options;
  options.search = "zzz";
  options.backup = false;
  options.dry_run = true;
  regex::TAWKStr awk;
  const ReplaceReport dry = ReplaceText(list, options, awk);
  EXPECT_TRUE(ReadFile(a_) == torn);
  EXPECT_EQ(Journals().size(), 1u);
  EXPECT_EQ(dry.summary, "置換終了");

  options.dry_run = false;
  const ReplaceReport real = ReplaceText(list, options, awk);
  EXPECT_TRUE(ReadFile(b_) == new_text);
  EXPECT_TRUE(Journals().empty());
  EXPECT_EQ(real.summary, "置換終了\r\n\r\n" + a_ + "\r\n" + msg::kJournalCompleted);
  EXPECT_FALSE(real.all_done);
  EXPECT_FALSE(real.failed);
}

TEST_F(InterruptedWriteTest, AJournalIsSkippedWhileARunOrAnotherProgramHoldsItsFile) {
  const std::string old_text = Blocks("old", 2);
  const std::string new_text = Blocks("new", 2);
  const std::string torn = Torn(old_text, new_text, 4096);
  MakeTwins(old_text);
  {
    platform::File target = platform::File::OpenForWrite(a_);
    ASSERT_TRUE(target.IsOpen());
    PendingWrite running = PendingWrite::Store(a_, target, new_text);
    ASSERT_TRUE(running.IsActive());
    target = platform::File();
    WriteFile(a_, torn);
    FinishInterruptedWrites();
    EXPECT_TRUE(ReadFile(a_) == torn);
    EXPECT_EQ(Journals().size(), 1u);
  }
  {
    const HeldFile other_program(a_, /*exclusive=*/false);
    FinishInterruptedWrites();
    EXPECT_TRUE(ReadFile(a_) == torn);
    EXPECT_EQ(Journals().size(), 1u);
  }
  // Both gone: the next call completes it.
  FinishInterruptedWrites();
  EXPECT_TRUE(ReadFile(b_) == new_text);
  EXPECT_TRUE(Journals().empty());
}

TEST_F(InterruptedWriteTest, OnlyCompleteJournalsAreWrittenAndTheLatestTextStays) {
  const std::string old_text = Blocks("old", 2);
  const std::string second = Blocks("second", 2);
  MakeTwins(old_text);
  const std::string first = LeaveJournal(a_, Blocks("first", 2));
  LeaveJournal(a_, second);
  // The first journal is the older one, also where both were written within one clock tick.
  struct stat st {};
  ASSERT_EQ(stat((pending_ + "/" + first).c_str(), &st), 0);
  const struct timespec long_ago[2] = {{st.st_mtim.tv_sec - 60, 0}, {st.st_mtim.tv_sec - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (pending_ + "/" + first).c_str(), long_ago, 0), 0);
  // A journal that a killed run was still writing never counts, and goes.
  const std::string unfinished = LeaveJournal(a_, Blocks("never", 2));
  ASSERT_EQ(rename((pending_ + "/" + unfinished).c_str(), (pending_ + "/t-abcdef").c_str()), 0);
  WriteFile(a_, Torn(old_text, second, 4096));

  FinishInterruptedWrites();
  EXPECT_TRUE(ReadFile(a_) == second);
  EXPECT_TRUE(Journals().empty());
}

TEST_F(InterruptedWriteTest, AFinishedWriteInPlaceDropsOlderJournalsOfItsFile) {
  MakeTwins("old\r\n");
  LeaveJournal(a_, "left by a killed run\r\n");
  ReplaceContents(a_, "written since\r\n", "old\r\n", batchtest::ReadAs(a_));
  EXPECT_TRUE(Journals().empty());
  FinishInterruptedWrites();
  EXPECT_EQ(ReadFile(b_), "written since\r\n");
}

TEST_F(InterruptedWriteTest, AStateFolderThatIsALinkOrNotPrivateIsNeverUsed) {
  struct Case {
    const char* what;
    bool needs_root;
    // Makes the state folder unsafe; the journals stay reachable through it.
    void (*spoil)(const std::string& state_home, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"pending is a link", false,
       [](const std::string& home, const std::string& elsewhere) {
         ASSERT_EQ(rename((home + "/zorvan/pending").c_str(), elsewhere.c_str()), 0);
         ASSERT_EQ(symlink(elsewhere.c_str(), (home + "/zorvan/pending").c_str()), 0);
       }},
      {"zorvan is a link", false,
       [](const std::string& home, const std::string& elsewhere) {
         ASSERT_EQ(rename((home + "/zorvan").c_str(), elsewhere.c_str()), 0);
         ASSERT_EQ(symlink(elsewhere.c_str(), (home + "/zorvan").c_str()), 0);
       }},
      {"pending is open to others", false,
       [](const std::string& home, const std::string&) {
         ASSERT_EQ(chmod((home + "/zorvan/pending").c_str(), 0777), 0);
       }},
      {"pending is another user's", true,
       [](const std::string& home, const std::string&) {
         ASSERT_EQ(chown((home + "/zorvan/pending").c_str(), kOtherUser, kOtherUser), 0);
       }},
      {"zorvan is another user's", true,
       [](const std::string& home, const std::string&) {
         ASSERT_EQ(chown((home + "/zorvan").c_str(), kOtherUser, kOtherUser), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    TempDir dir;
    const std::string home = dir / "state";
    const std::string a = dir / "a.txt", b = dir / "b.txt";
    setenv("XDG_STATE_HOME", home.c_str(), 1);
    pending_ = home + "/zorvan/pending";
    WriteFile(a, "old\r\n");
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    LeaveJournal(a, "from the journal\r\n");
    WriteFile(a, "torn\r\n");
    c.spoil(home, dir / "elsewhere");
    const std::vector<std::string> journals = FolderNames(pending_);
    ASSERT_EQ(journals.size(), 1u);

    FinishInterruptedWrites();
    EXPECT_EQ(ReadFile(a), "torn\r\n");
    {
      platform::File target = platform::File::OpenForWrite(a);
      ASSERT_TRUE(target.IsOpen());
      EXPECT_FALSE(PendingWrite::Store(a, target, "stored\r\n").IsActive());
    }
    // The user's file is written all the same, without a journal.
    ReplaceContents(a, "written\r\n", "torn\r\n", batchtest::ReadAs(a));
    EXPECT_EQ(ReadFile(b), "written\r\n");
    EXPECT_EQ(FolderNames(pending_), journals);
  }
}

TEST_F(InterruptedWriteTest, JournalsGoToTheStateFolderOfXdgOrElseOfTheHome) {
  struct Case {
    const char* state_home;  // nullptr: unset
    const char* expected;    // the pending folder, below the test's folder
  };
  const Case cases[] = {{"/state", "/state/zorvan/pending"},
                        {nullptr, "/home/.local/state/zorvan/pending"},
                        {"relative/state", "/home/.local/state/zorvan/pending"}};
  const char* home_before = std::getenv("HOME");
  const std::string saved_home = home_before != nullptr ? home_before : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state_home != nullptr ? c.state_home : "unset");
    TempDir dir;
    setenv("HOME", (dir / "home").c_str(), 1);
    if (c.state_home == nullptr) {
      unsetenv("XDG_STATE_HOME");
    } else {
      setenv("XDG_STATE_HOME", (c.state_home[0] == '/' ? dir.path() + c.state_home : c.state_home).c_str(),
             1);
    }
    pending_ = dir.path() + c.expected;
    WriteFile(dir / "a.txt", Blocks("old", 2));
    LeaveJournal(dir / "a.txt", Blocks("new", 2));
    WriteFile(dir / "a.txt", Torn(Blocks("old", 2), Blocks("new", 2), 4096));
    for (const std::string& folder :
         {pending_, pending_.substr(0, pending_.size() - std::strlen("/pending"))}) {
      EXPECT_EQ(batchtest::LinkStat(folder).st_mode & 07777, 0700u) << folder;
    }
    FinishInterruptedWrites();
    EXPECT_TRUE(ReadFile(dir / "a.txt") == Blocks("new", 2));
  }
  setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(InterruptedWriteTest, AJournalThatCannotBeStoredLeavesTheWriteAsWithoutOne) {
  // Files may grow to the new text's size but not to a journal's (a header and the path come first):
  // storing the journal fails as on a full disk.
  const std::string new_text(100000, 'n');
  MakeTwins("old\r\n");
  const int result = batchtest::RunLimited(new_text.size() + 16, [&] {
    ReplaceContents(a_, new_text, "old\r\n", batchtest::ReadAs(a_));
    ReplaceContentsStreamed(
        b_,
        [&](const ContentWriter& write) {
          write(new_text + "!");
          return true;
        },
        new_text, batchtest::ReadAs(b_));
  });
  EXPECT_EQ(result, batchtest::kChildReturned);
  EXPECT_EQ(ReadFile(a_), new_text + "!");
  EXPECT_TRUE(Journals().empty());
  EXPECT_EQ(FolderNames(files_), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(InterruptedWriteTest, AWriteThroughANewFileMakesNoJournal) {
  WriteFile(a_, "old\r\n");
  ReplaceContents(a_, "new\r\n", "old\r\n", batchtest::ReadAs(a_));
  ReplaceContentsStreamed(
      a_,
      [](const ContentWriter& write) {
        write("newer\r\n");
        return true;
      },
      "new\r\n", batchtest::ReadAs(a_));
  FinishInterruptedWrites();
  EXPECT_EQ(ReadFile(a_), "newer\r\n");
  // Not even the state folder was made.
  EXPECT_FALSE(Exists(state_home_));

  // A file written in place does make one, and deletes it once the file is whole.
  ASSERT_EQ(link(a_.c_str(), b_.c_str()), 0);
  ReplaceContents(a_, "in place\r\n", "newer\r\n", batchtest::ReadAs(a_));
  EXPECT_EQ(ReadFile(b_), "in place\r\n");
  EXPECT_TRUE(Exists(pending_));
  EXPECT_TRUE(Journals().empty());
}

}  // namespace
}  // namespace batch
#endif
