// Path splitting by the last separator and the last dot, and lexical expansion of command-line paths.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_info.h"

namespace platform {
namespace {

#ifndef _WIN32
// In each row file_path followed by name gives path back, so the split loses no bytes. The
// extension is sought in the name alone, from its last dot on, which is why ".profile" is all
// extension and "name." has the extension ".".
TEST(PathSplitting, FollowsTheLastSeparatorAndTheLastDotOfTheName) {
  struct Case {
    // dir is file_path without its closing separator, except where that separator is the root or
    // belongs to a run: "/b.txt" gives "/" for both, and "a//b" gives "a//" for both.
    std::string path, dir, file_path, name, ext;
  };
  const Case cases[] = {
      {"/a/b.txt", "/a", "/a/", "b.txt", ".txt"},
      {"/b.txt", "/", "/", "b.txt", ".txt"},
      {"b.txt", "", "", "b.txt", ".txt"},
      {"/a/archive.tar.gz", "/a", "/a/", "archive.tar.gz", ".gz"},
      {"/data.old/README", "/data.old", "/data.old/", "README", ""},  // the folder's dot is not the name's
      {"/home/.profile", "/home", "/home/", ".profile", ".profile"},
      {"/a/name.", "/a", "/a/", "name.", "."},
      {"/a/", "/a", "/a/", "", ""},
      {"/", "/", "/", "", ""},
      {"", "", "", "", ""},
      {"a//b", "a//", "a//", "b", ""},                // a run of separators stays with the folder
      {"/c:\\x\\y.z", "/", "/", "c:\\x\\y.z", ".z"},  // backslash and colon are ordinary bytes
      {"/\xE3\x81\x82/\xE3\x82\xBD.txt", "/\xE3\x81\x82", "/\xE3\x81\x82/", "\xE3\x82\xBD.txt", ".txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFilePath(c.path), c.file_path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
}

// The new extension brings its own dot and is put in as given: "..txt" turns "x.txt" into
// "x..txt", and an empty one strips the old extension. A dot in a folder's name is passed over, so
// "/d.old/README" is appended to.
TEST(ChangeFileExt, ReplacesFromTheLastDotOfTheNameOrAppends) {
  struct Case {
    std::string path, ext, expected;
  };
  const Case cases[] = {
      {"/a/x.txt", ".htm", "/a/x.htm"},       {"/a/archive.tar.gz", ".htm", "/a/archive.tar.htm"},
      {"/a/README", ".htm", "/a/README.htm"}, {"/d.old/README", ".htm", "/d.old/README.htm"},
      {"/a/.profile", ".x", "/a/.x"},         {"/a/x.txt", "", "/a/x"},
      {"/a/x.txt", "..txt", "/a/x..txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.ext);
    EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected);
  }
}

// The empty path lacks a trailing separator too, so it comes back as "/", which is the root and no
// longer a relative path.
TEST(IncludeTrailingSeparator, AppendsOnlyWhenMissing) {
  EXPECT_EQ(IncludeTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingSeparator("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingSeparator("/"), "/");
  EXPECT_EQ(IncludeTrailingSeparator(""), "/");
}

// The parts are worked out on the text against the given folder. In "../../../../x" the first two
// ".." use up "u" and "home", and the other two have nothing left to remove, which leaves "/x".
TEST(ExpandLongPath, MakesAbsoluteAndLexicallyNormal) {
  struct Case {
    std::string arg, expected;
  };
  const Case cases[] = {
      {"x.txt", "/home/u/x.txt"},
      {"./x.txt", "/home/u/x.txt"},
      {"sub//x.txt", "/home/u/sub/x.txt"},
      {"../x.txt", "/home/x.txt"},
      {"../../../../x", "/x"},  // nothing above the root
      {"a/./b/../c", "/home/u/a/c"},
      {"a/..", "/home/u"},
      {"sub/", "/home/u/sub/"},  // a trailing separator is kept
      {".", "/home/u"},
      {"/abs/./p//q/../r", "/abs/p/r"},
      {"//x", "/x"},
      {"/", "/"},
      {"/..", "/"},
      {"", ""},  // an empty argument names nothing, not the current folder
      {"Mixed Case\\name", "/home/u/Mixed Case\\name"},    // nothing else is brought into line
      {"\xE3\x82\xBD/\xFF", "/home/u/\xE3\x82\xBD/\xFF"},  // bytes pass unchanged, valid UTF-8 or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(ExpandLongPath(c.arg, "/home/u"), c.expected);
  }
}

TEST(ExpandLongPath, UsesTheCurrentFolderForRelativeArguments) {
  // In C++20 u8string() returns char8_t text, which does not convert to std::string, so the next
  // line copies it byte by byte.
  const std::u8string current_u8 = std::filesystem::current_path().u8string();
  const std::string current(current_u8.begin(), current_u8.end());
  // The left side leaves the folder to the function and the right side passes it in. "some" is
  // cancelled by the ".." after it, so no such folder has to exist.
  EXPECT_EQ(ExpandLongPath("some/../name"), ExpandLongPath("name", current));
  EXPECT_EQ(ExpandLongPath("/tmp/./x"), "/tmp/x");
}

TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningExecutable) {
  const std::string folder = ProgramFolder();
  // Stops the test here on failure, since front() and back() must not be called on an empty
  // string.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  // The folder comes without a closing separator, so whoever appends a name has to add one, as the
  // next line does.
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(FileExists(folder + "/platform_tests"));
}
#else
// Splitting leaves the separators as written, even when both kinds are mixed. "C:\\b.txt" keeps
// the backslash in its dir because "C:" alone would mean the current folder of that drive, not its
// root.
TEST(PathSplitting, TakesBothSeparatorsAndKeepsTheRootsSeparator) {
  struct Case {
    std::string path, dir, file_path, name, ext;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:\\a", "C:\\a\\", "b.txt", ".txt"},
      {"C:\\b.txt", "C:\\", "C:\\", "b.txt", ".txt"},
      {"C:/a/b.txt", "C:/a", "C:/a/", "b.txt", ".txt"},
      {"C:\\a/b\\c.d.e", "C:\\a/b", "C:\\a/b\\", "c.d.e", ".e"},
      {"\\\\srv\\share\\d.old\\README", "\\\\srv\\share\\d.old", "\\\\srv\\share\\d.old\\", "README", ""},
      {"b.txt", "", "", "b.txt", ".txt"},
      {"C:\\\xE3\x83\x87\\\xE3\x82\xBD.txt", "C:\\\xE3\x83\x87", "C:\\\xE3\x83\x87\\", "\xE3\x82\xBD.txt", ".txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFilePath(c.path), c.file_path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
  EXPECT_EQ(IncludeTrailingSeparator("C:\\a"), "C:\\a\\");
  // A forward slash already counts as the trailing separator, so no backslash is added after it.
  EXPECT_EQ(IncludeTrailingSeparator("C:/a/"), "C:/a/");
  EXPECT_EQ(ChangeFileExt("C:\\d.old\\README", ".htm"), "C:\\d.old\\README.htm");
}

// Unlike splitting, expansion turns forward slashes into backslashes, while the case of the drive
// letter stays as given. Only a path starting with "\\\\?\\" keeps even its ".." parts.
TEST(ExpandLongPath, KnowsDrivesSharesAndBothSeparators) {
  struct Case {
    std::string arg, expected;
  };
  const Case cases[] = {
      {"x.txt", "C:\\u\\x.txt"},
      {"sub/./x.txt", "C:\\u\\sub\\x.txt"},
      {"..\\..\\..\\x", "C:\\x"},  // nothing above the drive's root
      {"sub\\", "C:\\u\\sub\\"},
      {"D:/a//b/../c", "D:\\a\\c"},
      {"d:\\", "d:\\"},
      {"\\top", "C:\\top"},  // the root of the current folder's drive
      {"C:rel", "C:\\u\\rel"},  // relative to the current folder of its own drive
      {"E:rel", "E:\\rel"},
      {"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b"},  // the share is the root
      {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},  // taken by the system as it is
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(ExpandLongPath(c.arg, "C:\\u"), c.expected);
  }
  // When the folder lies on a share, server and share together are the root, so a leading
  // backslash drops "dir" but keeps "\\\\srv\\share".
  EXPECT_EQ(ExpandLongPath("\\x", "\\\\srv\\share\\dir"), "\\\\srv\\share\\x");
}

TEST(ExpandLongPath, UsesTheCurrentFolderForRelativeArguments) {
  const std::u8string current_u8 = std::filesystem::current_path().u8string();
  const std::string current(current_u8.begin(), current_u8.end());
  EXPECT_EQ(ExpandLongPath("some/../name"), ExpandLongPath("name", current));
  // An argument with a drive and a root does not depend on the current folder.
  EXPECT_EQ(ExpandLongPath("C:/temp/./x"), "C:\\temp\\x");
}

TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningExecutable) {
  const std::string folder = ProgramFolder();
  // Guards the index and back() below against a string that is too short.
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder[1], ':');
  EXPECT_NE(folder.back(), '\\');
  EXPECT_TRUE(FileExists(folder + "\\platform_tests.exe"));
}
#endif

}  // namespace
}  // namespace platform
