// Path splitting by the last separator and the last dot, and lexical expansion of command-line paths.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_info.h"

namespace platform {
namespace {

TEST(PathSplitting, FollowsTheLastSeparatorAndTheLastDotOfTheName) {
  struct Case {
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

TEST(IncludeTrailingSeparator, AppendsOnlyWhenMissing) {
  EXPECT_EQ(IncludeTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingSeparator("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingSeparator("/"), "/");
  EXPECT_EQ(IncludeTrailingSeparator(""), "/");
}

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
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  const std::string current = buffer;
  EXPECT_EQ(ExpandLongPath("some/../name"), ExpandLongPath("name", current));
  EXPECT_EQ(ExpandLongPath("/tmp/./x"), "/tmp/x");
}

TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningExecutable) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(FileExists(folder + "/platform_tests"));
}

}  // namespace
}  // namespace platform
