// Wildcard masks, the listing of one folder, and the name order of listings.
#include "platform/dir_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MaskMatches, WildcardsCaseAndDots) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // The two Japanese names end in the bytes BD and 9D, which differ only in the bit 0x20 that
  // separates upper and lower case in ASCII. Folding case on bytes above 0x7F would wrongly make
  // them equal. "*..*" matches "a." because its trailing ".*" may stand for nothing, which leaves
  // "*.".
  const Case cases[] = {
      {"*", "anything.txt", true},
      {"*", ".", true},
      {"*.*", "README", true},  // a name without a dot
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", ".hidden", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "B.TXT", true},  // letters without regard to case
      {"*.TXT", "b.Txt", true},
      {"*.txt", "a.text", false},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "txt", false},
      {"*.txt", ".txt", true},
      {"*.txt", ".", false},
      {"*.txt", "..", false},
      {"*.bak.old", "a.bak.old", true},
      {"*.bak.old", "a.old", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"?.txt", ".txt", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*c", "ac", true},
      {"a*c", "abxbc", true},
      {"a*c", "abcd", false},
      {"*a*b", "xaxxb", true},
      {"**", "", true},
      {"", "", true},
      {"", "a", false},
      {"x.*", "x", true},  // a trailing ".*" also stands for no extension
      {"x.*", "x.y", true},
      {"x.*", "xy", false},
      {"*..*", "a.", true},
      {"*.\xE3\x82\xBD", "a.\xE3\x82\xBD", true},  // bytes above 0x7F match only themselves
      {"*.\xE3\x82\xBD", "a.\xE3\x82\x9D", false},
      {"[ab]", "a", false},  // no character classes
      {"[ab]", "[AB]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " ~ " + c.name);
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches);
  }
}

TEST(NameLess, ComparesLettersWithoutCaseThenBytes) {
  // Each name sorts before the next one.
  const std::vector<std::string> ordered = {"!",   "0",   "a", "A.txt", "a.txt", "ab", "Abc",
                                            "aBd", "a_b", "b", "B1",    "z",     "~",  "\xE3\x81\x82"};
  // Letters compare as upper case: "aBd" comes before "a_b" because "B" (0x42) is below "_"
  // (0x5F), while a lower-case "b" (0x62) would be above it. Names equal but for case, such as
  // "A.txt" and "a.txt", are then ordered by their bytes.
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    SCOPED_TRACE(ordered[i] + " < " + ordered[i + 1]);
    EXPECT_TRUE(NameLess(ordered[i], ordered[i + 1]));
    // The reverse must be false as well, and so must a name against itself below. std::sort
    // requires such a strict order of its comparison.
    EXPECT_FALSE(NameLess(ordered[i + 1], ordered[i]));
  }
  EXPECT_FALSE(NameLess("same", "same"));
}

// A folder with files of mixed case, a hidden file, folders and links of every kind.
class FindEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "Sub/inner.txt" creates the folder "Sub" and puts a file in it. The name "inner.txt" is in
    // no expected list, which shows that a listing stays in its one folder.
    for (const char* name : {"b.txt", "A.TXT", "c.Txt", "readme", ".hidden", "d.text", "Sub/inner.txt"}) {
      WriteFile(dir_ / name, "x");
    }
    testsupport::MakeFolder(dir_ / ".git");
    // Where the system makes no links (Wine), the listing is checked without them.
    links_ = testsupport::MakeSymlink(dir_ / "Sub", dir_ / "link_dir");
    if (links_) {
      ASSERT_TRUE(testsupport::MakeSymlink(dir_ / "b.txt", dir_ / "link.txt"));
      // The target is missing on purpose, to give a link that leads nowhere.
      ASSERT_TRUE(testsupport::MakeSymlink(dir_ / "missing", dir_ / "broken.txt"));
    }
  }

  // Returns names without those of the links when the system made none.
  std::vector<std::string> Expected(std::vector<std::string> names) const {
    if (links_) return names;
    // Links are recognised here by name alone: those that begin with "link", plus "broken.txt". A
    // link added to SetUp under another name must be added here too, or the tests fail where links
    // cannot be made.
    std::erase_if(names, [](const std::string& name) { return name.find("link") == 0 || name == "broken.txt"; });
    return names;
  }

  // Keeps the order of the entries, so comparing the names also checks the sorting.
  static std::vector<std::string> Names(const std::vector<FindEntry>& entries) {
    std::vector<std::string> names;
    for (const FindEntry& e : entries) names.push_back(e.name);
    return names;
  }

  // GoogleTest builds a new fixture object for each test, so every test starts with its own folder
  // and cannot see changes made by another.
  TempDir dir_;
  bool links_ = false;
};

TEST_F(FindEntriesTest, ListsMatchingNamesInCaseBlindOrder) {
  using NameList = std::vector<std::string>;
  // A link to nothing is still listed, since its own name matches. "d.text" is left out, because
  // the mask must reach the end of the name.
  EXPECT_EQ(Names(FindEntries(dir_.path(), "*.txt")),
            Expected(NameList{"A.TXT", "b.txt", "broken.txt", "c.Txt", "link.txt"}));
  // "." and ".." are sorted in like other names, not put in front by a special rule. "link.txt"
  // comes before "link_dir" because "." (0x2E) is below "_" (0x5F), and "Sub" comes last because
  // its capital does not count.
  EXPECT_EQ(Names(FindEntries(dir_.path(), "*.*")),
            Expected(NameList{".", "..", ".git", ".hidden", "A.TXT", "b.txt", "broken.txt", "c.Txt", "d.text",
                              "link.txt", "link_dir", "readme", "Sub"}));
  // A slash at the end of the folder changes nothing, and the mask "R*" finds "readme" because
  // case is ignored.
  EXPECT_EQ(Names(FindEntries(dir_.path() + "/", "R*")), (NameList{"readme"}));
  EXPECT_EQ(Names(FindEntries(dir_.path(), "*.none")), NameList{});
}

TEST_F(FindEntriesTest, ReportsKindHiddenAndLinks) {
  struct Expect {
    bool is_directory, is_hidden, is_symlink;
  };
  // Hidden follows from the leading dot, which "." and ".." have too. For a link, is_directory
  // describes the target: true for "link_dir", false for "broken.txt", which has none.
  const std::pair<std::string, Expect> expected[] = {
      {".", {true, true, false}},           {"..", {true, true, false}},
      {".git", {true, true, false}},        {".hidden", {false, true, false}},
      {"A.TXT", {false, false, false}},     {"Sub", {true, false, false}},
      {"link_dir", {true, false, true}},    {"link.txt", {false, false, true}},
      {"broken.txt", {false, false, true}},
  };
  const std::vector<FindEntry> entries = FindEntries(dir_.path(), "*");
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    if (!links_ && want.is_symlink) continue;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const FindEntry& e) { return e.name == name; });
    // This has to be an ASSERT: going on with a name that was not found would dereference the end
    // iterator.
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->is_directory, want.is_directory);
    EXPECT_EQ(it->is_hidden, want.is_hidden);
    EXPECT_EQ(it->is_symlink, want.is_symlink);
  }
}

TEST_F(FindEntriesTest, GivesNothingForWhatIsNoReadableFolder) {
  // A missing folder, a plain file, a dangling link and an empty path all give an empty list
  // without an exception. A caller therefore cannot tell them from a folder where nothing matches.
  EXPECT_TRUE(FindEntries(dir_ / "missing", "*").empty());
  EXPECT_TRUE(FindEntries(dir_ / "b.txt", "*").empty());
  if (links_) {
    EXPECT_TRUE(FindEntries(dir_ / "broken.txt", "*").empty());
  }
  EXPECT_TRUE(FindEntries("", "*").empty());
}

}  // namespace
}  // namespace platform
