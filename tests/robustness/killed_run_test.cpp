// A text replacement over many files killed with SIGKILL at random moments: afterwards every file is either
// wholly as it was or wholly replaced, and every backup either absent or a whole copy of the old text. The
// run is a forked child calling batch::ReplaceText, and also the built zorvan-batch when the build has it.
// A killed run cannot clean up, so hidden working files (".zorvan-") may stay; they are counted, not failed.
// A file written in place (several hard links, a folder without write permission) may be torn by the kill
// until the next run completes the write from the journal stored before it; after that it is whole too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/write_journal.h"
#include "batch/operations.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// No test of this program writes journals into the real home.
[[maybe_unused]] testing::Environment* const kPrivateStateHome =
    testing::AddGlobalTestEnvironment(new testsupport::PrivateStateHome);

// Points XDG_STATE_HOME at a folder for as long as the object lives (children started meanwhile inherit it).
class ScopedStateHome {
 public:
  explicit ScopedStateHome(const std::string& folder) {
    const char* before = std::getenv("XDG_STATE_HOME");
    if (before != nullptr) saved_ = before;
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
  }
  ~ScopedStateHome() { setenv("XDG_STATE_HOME", saved_.c_str(), 1); }
  ScopedStateHome(const ScopedStateHome&) = delete;
  ScopedStateHome& operator=(const ScopedStateHome&) = delete;

 private:
  std::string saved_;
};

// Returns the names of the journals (complete or not) in the state folder state_home.
std::vector<std::string> PendingJournals(const std::string& state_home) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(state_home + "/zorvan/pending", ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// How many files one run works on, and how many runs are killed.
constexpr int kFiles = 60;
constexpr int kRounds = 12;

// The files of one run, with what each holds before and after a complete replacement.
struct Corpus {
  std::vector<std::string> paths;
  std::vector<std::string> old_texts;
  std::vector<std::string> new_texts;
};

// Writes kFiles files of LF lines into folder. Replacing "old" by "NEW!" and rewriting the lines with CR LF
// changes every line, so a file cut short or half rewritten matches neither text.
Corpus MakeFiles(const std::string& folder) {
  Corpus corpus;
  char line[96];
  for (int f = 0; f < kFiles; ++f) {
    std::string old_text;
    std::string new_text;
    for (int i = 0; i < 400 + 9 * f; ++i) {
      std::snprintf(line, sizeof line, "file %02d line %04d: the old value, and old again", f, i);
      old_text += std::string(line) + "\n";
      std::snprintf(line, sizeof line, "file %02d line %04d: the NEW! value, and NEW! again", f, i);
      new_text += std::string(line) + "\r\n";
    }
    char name[32];
    std::snprintf(name, sizeof name, "/f%02d.txt", f);
    corpus.paths.push_back(folder + name);
    WriteFile(corpus.paths.back(), old_text);
    corpus.old_texts.push_back(std::move(old_text));
    corpus.new_texts.push_back(std::move(new_text));
  }
  return corpus;
}

// Returns the built command-line program, or "" when this build has none.
std::string BatchProgram() {
  const char* build = std::getenv("ZORVAN_BUILD_DIR");
  if (build == nullptr) return "";
  const std::string program = std::string(build) + "/cli/zorvan-batch";
  return access(program.c_str(), X_OK) == 0 ? program : "";
}

// Starts the replacement of "old" by "NEW!" with backups over the files of corpus: in a forked child calling
// batch::ReplaceText, or, when program is given, by running it on folder.
pid_t StartReplacement(const Corpus& corpus, const std::string& folder, const std::string& program) {
  if (program.empty()) {
    return robustness::StartChild([&] {
      batch::FileList list = corpus.paths;
      batch::ReplaceOptions options;
      options.search = "old";
      options.replacement = "NEW!";
      regex::TAWKStr awk;
      batch::ReplaceText(list, options, awk);
    });
  }
  return robustness::StartChild([&] {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(program.c_str(), program.c_str(), "replace", "old", "NEW!", folder.c_str(),
          static_cast<char*>(nullptr));
    throw std::runtime_error("exec failed");
  });
}

// What the killed runs left.
struct Tally {
  int old_files = 0;
  int new_files = 0;
  int torn_files = 0;
  int rounds_cut_midway = 0;  // rounds that left old and new files side by side
  std::size_t working_files = 0;
};

// Kills kRounds runs at random moments within the time one whole run takes, checking every file after each.
Tally KillRuns(const std::string& program, std::uint32_t seed) {
  // One whole run first: how long it takes sets the window in which the kills fall.
  std::chrono::microseconds whole{0};
  {
    TempDir dir;
    const Corpus corpus = MakeFiles(dir.path());
    const auto start = std::chrono::steady_clock::now();
    const robustness::ChildResult r = robustness::WaitChild(StartReplacement(corpus, dir.path(), program));
    whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << "a whole run failed: exit " << r.exit_code;
    for (int f = 0; f < kFiles; ++f) EXPECT_EQ(ReadFile(corpus.paths[f]), corpus.new_texts[f]);
  }

  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> moment(0, whole.count());
  Tally tally;
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const Corpus corpus = MakeFiles(dir.path());
    const pid_t pid = StartReplacement(corpus, dir.path(), program);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    robustness::KillChild(pid);

    int old_here = 0;
    int new_here = 0;
    for (int f = 0; f < kFiles; ++f) {
      const std::string now = ReadFile(corpus.paths[f]);
      if (now == corpus.old_texts[f]) {
        ++old_here;
      } else if (now == corpus.new_texts[f]) {
        ++new_here;
      } else {
        ++tally.torn_files;
        ADD_FAILURE() << "round " << round << ": " << corpus.paths[f] << " is neither old nor new ("
                      << now.size() << " bytes)";
      }
      const std::string backup = corpus.paths[f] + ".bak";
      if (std::filesystem::exists(backup)) {
        EXPECT_EQ(ReadFile(backup), corpus.old_texts[f]) << "round " << round << ": " << backup;
      }
    }
    tally.old_files += old_here;
    tally.new_files += new_here;
    if (old_here > 0 && new_here > 0) ++tally.rounds_cut_midway;
    tally.working_files += robustness::WorkingFilesIn(dir.path()).size();
  }
  std::printf(
      "killed %d runs%s: %d files old, %d new, %d torn; %d runs cut mid-way; %zu working files left\n",
      kRounds, program.empty() ? "" : " of zorvan-batch", tally.old_files, tally.new_files, tally.torn_files,
      tally.rounds_cut_midway, tally.working_files);
  return tally;
}

TEST(KilledRun, EveryFileIsWhollyOldOrWhollyNewAfterSigkill) {
  const Tally tally = KillRuns("", 7);
  EXPECT_EQ(tally.torn_files, 0);
  // Kills that all landed before the first or after the last file would prove nothing.
  EXPECT_GE(tally.rounds_cut_midway, 1);
}

TEST(KilledRun, TheBuiltProgramKilledMidwayLeavesWholeFilesToo) {
  const std::string program = BatchProgram();
  if (program.empty()) GTEST_SKIP() << "no zorvan-batch in $ZORVAN_BUILD_DIR/cli";
  const Tally tally = KillRuns(program, 11);
  EXPECT_EQ(tally.torn_files, 0);
  EXPECT_GE(tally.rounds_cut_midway, 1);
}

// Returns true once the file at path is being written (its modification time changes, which a write does
// before it copies the first byte); false when child ends first or a minute passes.
bool WaitForWriteToBegin(const std::string& path, pid_t child) {
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat now {};
    if (stat(path.c_str(), &now) == 0 &&
        (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
      return true;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != 0) return false;
  }
  return false;
}

// A file that cannot be replaced through a new file beside it (one with several hard links, or one in a
// folder that takes no new file) is written in place, and a run killed while that write goes on leaves the
// file half new and half old; the journal that the run stored before the write lets the next run's
// FinishInterruptedWrites complete it. The kill comes the moment the write to the file begins, while the
// write of 13 MB is still going on; as the signal can come a little late, each case runs three times. The
// recovery runs as the user that the killed run ran as (in a child of its own for the unprivileged run), in
// whose state folder the journal is.
TEST(KilledRun, AFileWrittenInPlaceIsWholeAfterSigkill) {
  struct Case {
    const char* what;
    bool hard_link;
    bool locked_folder;
  };
  const Case cases[] = {{"a second hard link", true, false},
                        {"a folder without write permission", false, true}};
  // LF lines become CR LF lines, so every line changes and a torn file matches neither text; few lines hold
  // the search text, as a sanitized build checks the whole rest of the text at every search for it.
  std::string old_text;
  std::string new_text;
  for (int i = 0; i < 600000; ++i) {
    old_text += i % 1000 == 0 ? "line old value here\n" : "line the value here\n";
    new_text += i % 1000 == 0 ? "line NEW value here\r\n" : "line the value here\r\n";
  }
  int cut_midway = 0;  // kills that left a torn file or a journal for the next run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int torn_before_recovery = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      TempDir dir;
      const std::string folder = dir / "files";
      const std::string path = folder + "/big.txt";
      const std::string twin = folder + "/twin.txt";
      const ScopedStateHome state_home(dir / "state");
      WriteFile(path, old_text);
      if (c.hard_link) {
        ASSERT_EQ(link(path.c_str(), twin.c_str()), 0);
      }
      if (c.locked_folder) {
        robustness::HandTreeToUnprivileged(dir.path());
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
      }
      const pid_t pid = robustness::StartChild([&] {
        if (c.locked_folder) robustness::DropRoot();
        batch::FileList list{path};
        batch::ReplaceOptions options;
        options.search = "old";
        options.replacement = "NEW";
        options.backup = false;
        regex::TAWKStr awk;
        batch::ReplaceText(list, options, awk);
      });
      const bool writing = WaitForWriteToBegin(path, pid);
      robustness::KillChild(pid);
      ASSERT_TRUE(writing) << "the run never wrote the file";
      const std::string killed = ReadFile(path);
      const bool torn = killed != old_text && killed != new_text;
      if (torn) ++torn_before_recovery;
      if (torn || !PendingJournals(dir / "state").empty()) ++cut_midway;

      if (c.locked_folder) {
        const robustness::ChildResult recovery = robustness::RunInChild(
            [] {
              robustness::DropRoot();
              batch::FinishInterruptedWrites();
              return std::string();
            },
            std::chrono::minutes(1));
        ASSERT_TRUE(recovery.exited && recovery.exit_code == 0) << recovery.output;
      } else {
        batch::FinishInterruptedWrites();
      }
      const std::string now = ReadFile(path);
      EXPECT_TRUE(now == old_text || now == new_text)
          << "attempt " << attempt << ": "
          << std::mismatch(now.begin(), now.end(), new_text.begin(), new_text.end()).first - now.begin()
          << " bytes new, then old";
      if (c.hard_link) {
        EXPECT_TRUE(ReadFile(twin) == now) << "attempt " << attempt << ": the twin differs";
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u) << "attempt " << attempt;
      }
      EXPECT_TRUE(PendingJournals(dir / "state").empty()) << "attempt " << attempt;
    }
    std::printf("%s: %d of 3 kills left the file torn until the next run completed it\n", c.what,
                torn_before_recovery);
  }
  // Kills that all came before the write began or after it ended would prove nothing.
  EXPECT_GE(cut_midway, 1);
}

}  // namespace
