// The replaced text made and written piece by piece: the joiner against the whole-text join, the
// streamed literal replacement, and streamed writes that fail or share the file with hard links.
#ifndef _WIN32
#include <dirent.h>
#endif
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/safe_replace.h"
#include "batch/file_copy.h"
#include "batch/line_text.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/temp_file.h"
#include "tests/batch/disk_fixtures.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Feeds text to a joiner in pieces of the given sizes (the rest in one piece) and returns what it passes
// on; sets largest to the size of its largest piece.
std::string JoinInPieces(const std::string& text, const std::vector<std::size_t>& sizes,
                         std::size_t& largest) {
  std::string out;
  largest = 0;
  CrLfJoiner joiner([&](std::string_view piece) {
    out.append(piece);
    largest = std::max(largest, piece.size());
  });
  std::size_t at = 0;
  for (const std::size_t size : sizes) {
    const std::size_t take = std::min(size, text.size() - at);
    joiner.Feed(std::string_view(text).substr(at, take));
    at += take;
  }
  joiner.Feed(std::string_view(text).substr(at));
  joiner.Finish();
  return out;
}

TEST(CrLfJoiner, JoinsLikeTheWholeTextWhereverThePiecesAreCut) {
  const std::string texts[] = {
      "",
      "abc",
      "a\nb\n",
      "a\r\nb",
      "a\rb\r",
      "\n\r\n\r",
      "a\n\rb",
      "\r",
      "\r\n",
      "x\r\n\r\ny",
      "\x83\x5C\n\x83\x0D",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string expected = JoinCrLf(text);
    std::size_t largest = 0;
    // Every cut into two pieces, and one byte per piece.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      EXPECT_EQ(JoinInPieces(text, {cut}, largest), expected) << "cut at " << cut;
    }
    EXPECT_EQ(JoinInPieces(text, std::vector<std::size_t>(text.size(), 1), largest), expected);
  }
}

TEST(CrLfJoiner, PassesALargeTextOnInBoundedPieces) {
  // 8 MB of mixed line ends, with CR LF pairs cut apart by the joiner's own slices at every MB.
  std::string text;
  const std::string lines[] = {"abc\r\n", "\x82\xA0\n", "de\r", "f\r\n\r\n"};
  for (std::size_t i = 0; text.size() < 8u << 20; ++i) text += lines[i % 4];
  for (std::size_t mb = 1; mb < 8; ++mb) {
    text[(mb << 20) - 1] = '\r';
    text[mb << 20] = '\n';
  }
  std::size_t largest = 0;
  EXPECT_TRUE(JoinInPieces(text, {}, largest) == JoinCrLf(text));
  EXPECT_LE(largest, 3u << 20);
  EXPECT_TRUE(JoinInPieces(text, {(3u << 20) + 1, 7}, largest) == JoinCrLf(text));
}

TEST(ReplacePlainTo, PassesOnWhatReplacePlainReturns) {
  struct Case {
    std::string text, search, replacement;
  };
  const Case cases[] = {
      {"abcabc", "abc", "x"},
      {"aaa", "aa", "b"},
      {"xabcx", "abc", ""},
      {"\x83\x41\x41", "A", "x"},
      {"no hit", "zzz", "y"},
      {"abc", "", "y"},
      {std::string(300000, 'a') + "b" + std::string(300000, 'a'), "b", "[b]"},
      // Dense occurrences whose gathered output passes the gathering size many times over.
      {[] {
         std::string t;
         for (int i = 0; i < 200000; ++i) t += i % 7 == 0 ? "ab." : "ab";
         return t;
       }(),
       "ab", "xyz"},
      // A long unchanged run just after many gathered occurrences.
      {[] {
         std::string t;
         for (int i = 0; i < 100000; ++i) t += "ab";
         return t + std::string(250000, '-') + "ab";
       }(),
       "ab", "xyz"},
      // A replacement larger than the buffer's room, between short and long unchanged runs.
      {"a-a" + std::string(600000, '-') + "a", "a", std::string(700000, 'R')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 20)) + " " + c.search);
    regex::MatchCount expected_count = 0;
    const std::string expected = ReplacePlain(c.text, c.search, c.replacement, expected_count);
    std::string out;
    const regex::MatchCount count =
        ReplacePlainTo(c.text, c.search, c.replacement, [&](std::string_view p) { out.append(p); });
    EXPECT_EQ(count, expected_count);
    EXPECT_TRUE(out == (count > 0 ? expected : std::string()));
  }
}

// Returns the names in folder, hidden ones included, sorted.
std::vector<std::string> NamesIn(const std::string& folder) { return batchtest::FolderNames(folder); }

// Passes content to the writer in pieces of 100,000 bytes.
ContentProducer InPieces(const std::string& content) {
  return [&content](const ContentWriter& write) {
    for (std::size_t at = 0; at < content.size(); at += 100000)
      write(std::string_view(content).substr(at, 100000));
    return true;
  };
}

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(ReplaceContentsStreamed, WritesEveryPieceForEveryNameOfTheFile, "makes hard links with link()")
#else
TEST(ReplaceContentsStreamed, WritesEveryPieceForEveryNameOfTheFile) {
  std::string content;
  for (int i = 0; content.size() < (3u << 20); ++i) content += "line " + std::to_string(i) + "\r\n";
  for (const bool hard_link : {false, true}) {
    SCOPED_TRACE(hard_link ? "hard link" : "single name");
    TempDir dir;
    const std::string a = dir / "a.txt", other = dir / "other.txt";
    WriteFile(a, "old");
    if (hard_link) {
      ASSERT_EQ(link(a.c_str(), other.c_str()), 0);
    }
    ReplaceContentsStreamed(a, InPieces(content), "old", batchtest::ReadAs(a));
    EXPECT_TRUE(ReadFile(a) == content);
    if (hard_link) {
      EXPECT_TRUE(ReadFile(other) == content);
    }
    EXPECT_EQ(NamesIn(dir.path()).size(), hard_link ? 2u : 1u);
  }
}
#endif

#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(ReplaceContentsStreamed, ProducerThatThrowsLeavesTheFileAndNoHiddenCopy, "makes hard links with link()")
#else
TEST(ReplaceContentsStreamed, ProducerThatThrowsLeavesTheFileAndNoHiddenCopy) {
  for (const bool hard_link : {false, true}) {
    SCOPED_TRACE(hard_link ? "hard link" : "single name");
    TempDir dir;
    const std::string a = dir / "a.txt", other = dir / "other.txt";
    WriteFile(a, "old text\r\n");
    if (hard_link) {
      ASSERT_EQ(link(a.c_str(), other.c_str()), 0);
    }
    const auto produce = [](const ContentWriter& write) -> bool {
      write(std::string(2u << 20, 'x'));
      throw std::runtime_error("stopped");
    };
    EXPECT_THROW(ReplaceContentsStreamed(a, produce, "old text\r\n", batchtest::ReadAs(a)), std::runtime_error);
    EXPECT_EQ(ReadFile(a), "old text\r\n");
    std::vector<std::string> expected = {"a.txt"};
    if (hard_link) expected.push_back("other.txt");
    EXPECT_EQ(NamesIn(dir.path()), expected);
  }
}
#endif

// A replacement asked to keep the replaced file hands it over whole: the file itself, by its new name, where
// a rename replaces it; a copy made before the write where it is written in place (a file with two names);
// nothing when it gives up.
#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(ReplaceContentsStreamed, KeepsTheReplacedFileByNameOrAsACopy, "makes hard links with link()")
#else
TEST(ReplaceContentsStreamed, KeepsTheReplacedFileByNameOrAsACopy) {
  std::string old_text;
  for (int i = 0; old_text.size() < (1u << 20); ++i) old_text += "old line " + std::to_string(i) + "\r\n";
  const std::string content = "new\r\n";
  for (const bool hard_link : {false, true}) {
    for (const bool gives_up : {false, true}) {
      SCOPED_TRACE(std::string(hard_link ? "hard link" : "single name") + (gives_up ? ", gives up" : ""));
      TempDir dir;
      TempDir store;
      const std::string a = dir / "a.txt", other = dir / "other.txt";
      WriteFile(a, old_text);
      if (hard_link) {
        ASSERT_EQ(link(a.c_str(), other.c_str()), 0);
      }
      const platform::FileStatus read_as = batchtest::ReadAs(a);
      platform::KeepReplaced keep = KeepAt(store / "k-kept-1");
      const auto produce = [&](const ContentWriter& write) {
        write(content);
        return !gives_up;
      };
      const ReplaceOutcome outcome = ReplaceContentsStreamed(a, produce, std::nullopt, read_as, {}, &keep);
      if (gives_up) {
        EXPECT_EQ(outcome, ReplaceOutcome::kAbandoned);
        EXPECT_FALSE(keep.kept);
        EXPECT_TRUE(NamesIn(store.path()).empty());
        EXPECT_TRUE(ReadFile(a) == old_text);
        continue;
      }
      EXPECT_EQ(outcome, ReplaceOutcome::kReplaced);
      ASSERT_TRUE(keep.kept);
      EXPECT_TRUE(ReadFile(keep.at) == old_text);
      EXPECT_EQ(ReadFile(a), content);
      if (hard_link) {
        EXPECT_EQ(ReadFile(other), content);
      }
      // By name, the kept file is the very file read; the copy is one of its own.
      EXPECT_EQ(platform::StatusOf(keep.at, false)->id == read_as.id, !hard_link);
      EXPECT_EQ(NamesIn(dir.path()).size(), hard_link ? 2u : 1u);
    }
  }
}
#endif

// A caller that does not hold the old text cannot have a file written in place in a folder that takes no
// new file: a failed write could not be undone. The file is refused before anything is made or written.
#ifdef _WIN32
ZORVAN_LINUX_ONLY_TEST(ReplaceContentsStreamed, WithoutTheOldTextAFileInALockedFolderIsRefusedUntouched, "needs another owner (chown) and a child process (fork)")
#else
TEST(ReplaceContentsStreamed, WithoutTheOldTextAFileInALockedFolderIsRefusedUntouched) {
  TempDir dir;
  const std::string folder = dir / "locked";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string a = folder + "/a.txt";
  WriteFile(a, "old text\r\n");
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(a.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const int code = batchtest::RunLimited(RLIM_INFINITY, [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    bool produced = false;
    try {
      ReplaceContentsStreamed(
          a,
          [&](const ContentWriter& write) {
            produced = true;
            write("new text\r\n");
            return true;
          },
          std::nullopt, batchtest::ReadAs(a));
    } catch (const platform::EFCreateError&) {
      _exit(produced ? 98 : 42);
    }
    _exit(97);
  });
  EXPECT_EQ(code, 42);
  EXPECT_EQ(ReadFile(a), "old text\r\n");
}
#endif

}  // namespace
}  // namespace batch
