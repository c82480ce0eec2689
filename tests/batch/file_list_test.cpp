// The file list: the add-if-new rule, the folder search and the drop and command-line rules, on real
// folders in a temporary directory.
#include "platform/paths.h"
#include "batch/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using batch::FileList;
using testsupport::TempDir;
using testsupport::WriteFile;

// Returns base + the system's separator + each name, whose "/" become that separator as well.
std::vector<std::string> Under(const std::string& base, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (std::string name : names) {
    std::replace(name.begin(), name.end(), '/', platform::kPathSeparator);
    paths.push_back(base + platform::kPathSeparator + name);
  }
  return paths;
}

// A name whose code page 932 form has "\\" as a trail byte. Linux names are bytes, so there it is those
// bytes; Windows names are characters, so there it is the character (ソ) in UTF-8, as the program takes it.
#ifdef _WIN32
constexpr char kSoName[] = "\xE3\x82\xBD.txt";
#else
constexpr char kSoName[] = "\x83\x5c.txt";
#endif

TEST(AddIfNew, ComparesBytesExactly) {
  FileList list = {"/d/a.txt"};
  struct Case {
    std::string path;
    bool added;
  };
  const Case cases[] = {
      {"/d/a.txt", false},    // the same bytes
      {"/d/A.txt", true},     // letter case differs
      {"/d//a.txt", true},    // no normalisation
      {"/d/a.txt ", true},    // a trailing blank is part of the name
      {"/d/\x82\xa0", true},  // bytes that are not UTF-8
      {"/d/\x82\xa0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(batch::AddIfNew(list, c.path), c.added);
  }
  EXPECT_EQ(list, (FileList{"/d/a.txt", "/d/A.txt", "/d//a.txt", "/d/a.txt ", "/d/\x82\xa0"}));
}

TEST(DropFilterExtension, TrimsTheBoxAndPrefixesADot) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ".*"},        {"   ", ".*"},   {"\t \x1f", ".*"},
      {"*", ".*"},       {"TXT", ".TXT"}, {" txt ", ".txt"},
      {".txt", "..txt"}, {"*.*", ".*.*"}, {"bak.old", ".bak.old"},
  };
  for (const auto& [text, ext] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(batch::DropFilterExtension(text), ext);
  }
}

// A dropped folder with files of several extensions, a hidden file, a hidden folder, a folder whose name
// holds a dot, and a file name that is not UTF-8.
class DropTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "B.TXT", "c.text", "README", "x.bak.old", ".hidden.txt", "sub/s.Txt",
                             "sub/t.doc", ".secret/h.txt", "d.old/in.txt", kSoName}) {
      WriteFile(dir_ / name, "x");
    }
  }

  // Drops the given paths with the given text in the extension box onto a list that holds `before`.
  FileList Drop(const std::vector<std::string>& paths, const std::string& ext_box, FileList before = {}) {
    batch::AddDroppedPaths(before, paths, ext_box);
    return before;
  }

  TempDir dir_;
};

TEST_F(DropTest, DroppedFilesPassTheExtensionFilter) {
  const std::vector<std::string> files =
      Under(dir_.path(), {"a.txt", "B.TXT", "c.text", "README", "x.bak.old"});
  struct Case {
    std::string ext_box;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"", {"a.txt", "B.TXT", "c.text", "README", "x.bak.old"}},
      {" \t", {"a.txt", "B.TXT", "c.text", "README", "x.bak.old"}},
      {"*", {"a.txt", "B.TXT", "c.text", "README", "x.bak.old"}},
      {"TXT", {"a.txt", "B.TXT"}},
      {"txt", {"a.txt", "B.TXT"}},
      {".txt", {}},     // the filter becomes ..txt
      {"*.*", {}},      // only an empty box or a lone asterisk means every file
      {"bak.old", {}},  // a dropped file's extension is .old
      {"old", {"x.bak.old"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ext box: '" + c.ext_box + "'");
    EXPECT_EQ(Drop(files, c.ext_box), Under(dir_.path(), c.added));
  }
}

TEST_F(DropTest, DroppedFolderIsSearchedWithTheFilterAsMask) {
  struct Case {
    std::string ext_box;
    std::vector<std::string> added;
  };
  // Subfolders come first, each level in name order; hidden files are listed, hidden folders not searched.
  const Case cases[] = {
      {"",
       {"d.old/in.txt", "sub/s.Txt", "sub/t.doc", ".hidden.txt", "a.txt", "B.TXT", "c.text", "README",
        "x.bak.old", kSoName}},
      {"*",
       {"d.old/in.txt", "sub/s.Txt", "sub/t.doc", ".hidden.txt", "a.txt", "B.TXT", "c.text", "README",
        "x.bak.old", kSoName}},
      {"TXT", {"d.old/in.txt", "sub/s.Txt", ".hidden.txt", "a.txt", "B.TXT", kSoName}},
      {"bak.old", {"x.bak.old"}},  // the mask *.bak.old matches where the file's own extension would not
      {".txt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ext box: '" + c.ext_box + "'");
    EXPECT_EQ(Drop({dir_.path()}, c.ext_box), Under(dir_.path(), c.added));
  }
}

TEST_F(DropTest, NothingEntersTwice) {
  const std::string a = dir_ / "a.txt";
  const std::string s = dir_ / "sub/s.Txt";
  // The same file twice in one drop, a folder and then a file inside it, and an entry from before.
  EXPECT_EQ(Drop({a, a}, ""), FileList{a});
  EXPECT_EQ(Drop({dir_ / "sub", s, a}, "", {a}), (FileList{a, s, dir_ / "sub/t.doc"}));
}

TEST_F(DropTest, MissingPathsAndOtherThingsArePassedOver) {
  EXPECT_EQ(Drop({dir_ / "missing.txt", "", dir_ / "missing/"}, ""), FileList{});
}

TEST(CollectFiles, ListsWhatTheMaskMatchesIncludingFoldersAndDots) {
  TempDir dir;
  WriteFile(dir / "f", "");
  fs::create_directory(dir / "e");
  std::vector<std::string> list = {"before"};
  EXPECT_EQ(batch::CollectFiles(list, dir.path(), "*.*", 2), 6);
  EXPECT_EQ(list, (std::vector<std::string>{"before", dir / "e/.", dir / "e/..", dir / ".", dir / "..",
                                            dir / "e", dir / "f"}));

  EXPECT_EQ(batch::CollectFiles(list, dir.path(), "*.*", 0), 0);
  EXPECT_EQ(batch::CollectFiles(list, dir / "missing", "*.*", 100), 0);
  EXPECT_EQ(list.size(), 7u);
}

TEST(CollectFiles, SearchesOneHundredLevels) {
  // level k (the dropped folder is level 1) holds the file at_k.
  TempDir dir;
  std::string folder = dir.path();
  std::vector<std::string> expected;
  for (int level = 1; level <= 101; ++level) {
    WriteFile(folder + platform::kPathSeparator + "at_" + std::to_string(level), "");
    if (level <= batch::kCollectDepth)
      expected.insert(expected.begin(), folder + platform::kPathSeparator + "at_" + std::to_string(level));
    folder += std::string(1, platform::kPathSeparator) + "n";
  }
  FileList list;
  batch::AddFolderFiles(list, dir.path(), "*.*");
  // The deepest file listed lies 99 levels below the searched folder; the one 100 levels below is not.
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list, expected);
  EXPECT_EQ(fs::path(list.front()).filename(), "at_100");
}

TEST(CollectFiles, DoesNotDescendIntoFolderLinks) {
  // sub/up leads back to the top: followed, it would multiply the search at every level.
  TempDir dir;
  WriteFile(dir / "sub/f.txt", "");
  WriteFile(dir / "real/r.txt", "");
  std::error_code no_links;
  fs::create_directory_symlink(dir.path(), dir / "sub/up", no_links);
  if (no_links) GTEST_SKIP() << "this system makes no symbolic links (Wine does not)";
  fs::create_directory_symlink(dir / "real", dir / "alias");
  fs::create_symlink(dir / "sub/f.txt", dir / "link.txt");
  fs::create_symlink(dir / "nowhere", dir / "dangling.txt");

  FileList list;
  batch::AddFolderFiles(list, dir.path(), "*.*");
  EXPECT_EQ(list, Under(dir.path(), {"real/r.txt", "sub/f.txt", "link.txt"}));

  // A folder link given by the user is searched itself; only the descent skips links.
  FileList through_link;
  batch::AddDroppedPaths(through_link, {dir / "alias"}, "");
  EXPECT_EQ(through_link, FileList{dir / "alias/r.txt"});
}

TEST(AddCommandLinePaths, ExpandsAndSearchesFoldersWithoutFilter) {
  TempDir dir;
  WriteFile(dir / "a.txt", "");
  WriteFile(dir / "sub/b.doc", "");
  WriteFile(dir / "sub/.c", "");
  FileList list;
  batch::AddCommandLinePaths(list, {dir / "sub/../a.txt", dir / "sub/", dir / "missing", dir / "a.txt"});
  // The folder keeps its trailing "/" and is searched under that form.
  EXPECT_EQ(list, Under(dir.path(), {"a.txt", "sub/.c", "sub/b.doc"}));
}

TEST(AddDroppedPaths, LinksFoundInAFolderMustLeadInsideAFolderGiven) {
  TempDir dir;
  WriteFile(dir / "in/own.txt", "");
  WriteFile(dir / "other/o.txt", "");
  WriteFile(dir / "out/secret.txt", "");
  std::error_code no_links;
  fs::create_symlink("own.txt", dir / "in/to-own.txt", no_links);
  if (no_links) GTEST_SKIP() << "this system makes no symbolic links (Wine does not)";
  fs::create_symlink("../out/secret.txt", dir / "in/to-secret.txt");
  fs::create_symlink(dir / "other/o.txt", dir / "in/to-other.txt");
  // Inside by its path, outside once its folder link is followed.
  fs::create_directory_symlink(dir / "out", dir / "in/sub-out");
  fs::create_symlink("sub-out/secret.txt", dir / "in/via-folder-link.txt");

  FileList list;
  std::vector<std::string> passed = batch::AddDroppedPaths(list, {dir / "in"}, "");
  EXPECT_EQ(list, Under(dir.path(), {"in/own.txt", "in/to-own.txt"}));
  EXPECT_EQ(passed, Under(dir.path(), {"in/to-other.txt", "in/to-secret.txt", "in/via-folder-link.txt"}));

  // A link into another folder of the same drop is inside what was given; a file dropped by itself is
  // no folder that links may lead into.
  list.clear();
  passed = batch::AddDroppedPaths(list, {dir / "in", dir / "other", dir / "out/secret.txt"}, "");
  EXPECT_EQ(list, Under(dir.path(),
                        {"in/own.txt", "in/to-other.txt", "in/to-own.txt", "other/o.txt", "out/secret.txt"}));
  EXPECT_EQ(passed, Under(dir.path(), {"in/to-secret.txt", "in/via-folder-link.txt"}));

  list.clear();
  EXPECT_EQ(batch::AddCommandLinePaths(list, {dir / "in"}),
            Under(dir.path(), {"in/to-other.txt", "in/to-secret.txt", "in/via-folder-link.txt"}));
  EXPECT_EQ(list, Under(dir.path(), {"in/own.txt", "in/to-own.txt"}));
}

}  // namespace
