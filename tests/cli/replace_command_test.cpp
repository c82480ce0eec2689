// zorvan-batch replace, run in-process on temporary folders.
#include <gtest/gtest.h>

#include "cli/run.h"
#include "platform/write_back.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::Figures;
using clitest::RunCli;
using clitest::TakeSnapshot;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The window's closing lines for files that left the list, as the command line prints them.
constexpr char kRemovedBlock[] =
    "以上のファイルは見つからないか読み取り専用のため、\nリストから削除しました。\n";

TEST(ReplaceCommand, RewritesFilesWithCrLfAndKeepsBackups) {
  TempDir dir;
  const std::string a = "\x83\x5C\\abc\nabc";  // ソ, a backslash, two lines, no final line end
  const std::string b = "xabcx\r\n";
  WriteFile(dir / "a.txt", a);
  WriteFile(dir / "sub/b.txt", b);
  const CliResult r = RunCli({"replace", "abc", "XY", dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "置換終了\n" + Figures(2, 2, "置換 3 箇所", 0, 0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "\x83\x5C\\XY\r\nXY\r\n");
  EXPECT_EQ(ReadFile(dir / "sub/b.txt"), "xXYx\r\n");
  EXPECT_EQ(ReadFile(dir / "a.txt.bak"), a);
  EXPECT_EQ(ReadFile(dir / "sub/b.txt.bak"), b);
}

TEST(ReplaceCommand, FormsTheNewTextAsTheWindowDoes) {
  struct Case {
    std::vector<std::string> options;
    std::string search;  // typed, UTF-8
    std::string replacement;
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "abc", "x", "abcabc", "xx\r\n"},
      {{}, "aa", "b", "aaa", "ba\r\n"},
      {{}, "abc", "x", "ABC", "ABC\r\n"},
      {{}, "\\", "/", "\x83\x5C\\", "\x83\x5C/\r\n"},  // the trail byte of ソ is no backslash
      {{},
       "ソ",
       "表",
       "a\x83\x5C"
       "b",
       "a\x95\x5C"
       "b\r\n"},                                     // typed text becomes Shift-JIS
      {{}, "&", "\\n", "a&b", "a\\nb\r\n"},          // plain replacement is literal
      {{}, "x", "y", "a\nb\rc", "a\r\nb\r\nc\r\n"},  // rewritten even without a match
      {{}, "x", "y", "", ""},
      {{"--regex"}, "a.c", "[&]", "abc\na\nc", "[abc]\r\na\r\nc\r\n"},
      {{"--regex"}, "b", "\\n", "abc", "a\r\nc\r\n"},
      {{"--regex"}, "b", "\\&\\\\", "abc", "a&\\c\r\n"},
      {{"--regex"}, "x*", "-", "abc", "-a-b-c-\r\n"},
      {{"--regex"}, "$", "-", "ab\ncd", "ab-\r\ncd-\r\n"},
      {{"--regex"},
       "[0-9]+",
       "<&>",
       "a12\x83\x5C"
       "3",
       "a<12>\x83\x5C<3>\r\n"},
      {{"--regex", "--fuzzy"}, "ア", "X", "\xB1\x82\xA0\x83\x41", "XXX\r\n"},  // ｱ, あ, ア
      {{"--regex"}, "ア", "X", "\xB1\x82\xA0\x83\x41", "\xB1\x82\xA0X\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + c.search + " -> " + c.replacement + " in " +
                 testing::PrintToString(c.stored));
    TempDir dir;
    WriteFile(dir / "f.txt", c.stored);
    std::vector<std::string> args = {"replace", "--no-backup"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--", c.search, c.replacement, dir / "f.txt"});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "f.txt"), c.expected);
  }
}

TEST(ReplaceCommand, BackupOptionsNameTheCopy) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files_after;
  };
  const Case cases[] = {
      {{}, {"a.txt", "a.txt.bak"}},
      {{"--backup", "old"}, {"a.txt", "a.txt.old"}},
      {{"--backup= x"}, {"a.txt", "a.txt. x"}},  // used as typed, blank included
      {{"--no-backup"}, {"a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    WriteFile(dir / "a.txt", "abc");
    std::vector<std::string> args = {"replace"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"b", "x", dir.path()});
    EXPECT_EQ(RunCli(args).status, 0);
    EXPECT_EQ(clitest::FileNames(dir.path()), c.files_after);
  }
}

TEST(ReplaceCommand, DryRunCountsInListOrderAndChangesNothing) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc abc\n");
  WriteFile(dir / "b.txt", "none");
  WriteFile(dir / "sub/c.txt", "abc");
  // Last access after the last write and in the future, so that merely reading moves no time.
  for (const char* name : {"a.txt", "b.txt", "sub/c.txt"})
    clitest::SetTimes(dir / name, 1000000000, 4000000000);
  const clitest::Snapshot before = TakeSnapshot(dir.path());
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{{}, {"--regex"}}) {
    SCOPED_TRACE(testing::PrintToString(mode));
    std::vector<std::string> args = {"replace", "--dry-run"};
    args.insert(args.end(), mode.begin(), mode.end());
    args.insert(args.end(), {"abc", "x", dir.path()});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0);
    // A folder's subfolders come before its own files, as in a drop.
    EXPECT_EQ(r.out, (dir / "sub/c.txt") + "\t1\treplaced\n" + (dir / "a.txt") + "\t2\treplaced\n" +
                         (dir / "b.txt") + "\t0\tline-ends\n置換終了\n" +
                         Figures(3, 3, "置換 3 箇所", 0, 0, true));
    EXPECT_EQ(TakeSnapshot(dir.path()), before);
  }
}

TEST(ReplaceCommand, ExtensionFilterAndListOrderFollowTheDrop) {
  TempDir dir;
  for (const char* name : {"x/1.txt", "b.TXT", "c.md", "a.txt", "d.txt.old"}) WriteFile(dir / name, "q");
  // The folder contributes *.txt in any letter case; the file given by itself must pass the filter too, and
  // a path already in the list is not added again.
  const CliResult r =
      RunCli({"replace", "--dry-run", "--ext", "txt", "q", "q", dir.path(), dir / "c.md", dir / "a.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            (dir / "x/1.txt") + "\t1\treplaced\n" + (dir / "a.txt") + "\t1\treplaced\n" + (dir / "b.TXT") +
                "\t1\treplaced\n置換終了\n" + Figures(3, 3, "置換 3 箇所", 0, 0, true));
}

TEST(ReplaceCommand, NamesFailedFilesAndEndsWithStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  WriteFile(dir / "b.txt", "abc");
  WriteFile(dir / "c.txt", std::string("ab\0c", 4));
  clitest::MakeReadOnly(dir / "b.txt");
  const CliResult r = RunCli({"replace", "--no-backup", "b", "x", dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "置換終了\n\n" + (dir / "b.txt") + "\n" + kRemovedBlock + "\n" + (dir / "c.txt") +
                       "\n以上のファイルはNUL文字（0x00）を含むため、変更せずに残しました。\n" +
                       Figures(1, 1, "置換 1 箇所", 1, 1));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "axc\r\n");
  EXPECT_EQ(ReadFile(dir / "b.txt"), "abc");
  EXPECT_EQ(ReadFile(dir / "c.txt"), std::string("ab\0c", 4));
}

TEST(ReplaceCommand, FilesLeftAloneOnPurposeAreNamedAndNoFailure) {
  TempDir dir;
  const std::string utf8 = "abc \xE8\xA1\xA8\n", bom =
                                                     "\xEF\xBB\xBF"
                                                     "abc\n";
  const std::string utf16(
      "\xFF\xFE"
      "a\0b\0c\0",
      8),
      png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  WriteFile(dir / "a.txt", "abc \x95\x5C\n");
  WriteFile(dir / "b.txt", utf8);
  WriteFile(dir / "c.txt", bom);
  WriteFile(dir / "d.txt", utf16);
  WriteFile(dir / "e.png", png);
  const CliResult r = RunCli({"replace", "abc", "x", dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "置換終了\n\n" + (dir / "e.png") +
                       "\n以上のファイルはNUL文字（0x00）を含むため、変更せずに残しました。\n\n" +
                       (dir / "d.txt") + "\n" + (dir / "c.txt") + "\n" + (dir / "b.txt") +
                       "\n以上のファイルはシフトJISではなくUTF-8またはUTF-16のテキストのため、"
                       "変更せずに残しました。\n" + Figures(1, 1, "置換 1 箇所", 4, 0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "x \x95\x5C\r\n");
  EXPECT_EQ(ReadFile(dir / "b.txt"), utf8);
  EXPECT_EQ(ReadFile(dir / "c.txt"), bom);
  EXPECT_EQ(ReadFile(dir / "d.txt"), utf16);
  EXPECT_EQ(ReadFile(dir / "e.png"), png);
  EXPECT_EQ(TakeSnapshot(dir.path()).size(), 6u);  // one backup, of a.txt
}

TEST(ReplaceCommand, ErrorsFoundBeforeTheRunChangeNothing) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc\n");
  WriteFile(dir / "blank", "");
  // A pattern cut at its zero byte would be "a" and replace every a.
  const TempDir texts;  // apart, as reading a file moves its access time
  const std::string nul = texts / "nul-byte";
  WriteFile(nul, std::string("a\0pple", 6));
  const std::string nul_refused =
      "ファイル " + nul + " はNUL文字（0x00）を含むため、検索文字列や置換文字列として使えません\n";
  const clitest::Snapshot before = TakeSnapshot(dir.path());
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--regex", "a(", "x"}, "右(閉じ)括弧が必要です\n"},
      {{"--regex", "[a", "x"}, "右ブラケット\"]\"が必要です\n"},
      // A faulty template is refused although nothing matches.
      {{"--regex", "zzz", "\\x"}, "不正な１６進数コード表記です。\n"},
      {{"--regex", "zzz", "a\\"}, "\"\\\"の次には文字が必要です。\n"},
      {{"abc", "\xF0\x9F\x98\x80"},
       "文字 「\xF0\x9F\x98\x80」(U+1F600) はシフトJIS（コードページ 932）で表せません\n"},
      {{"", "x"}, "検索文字列が入力されていません\n"},
      {{"--backup", " \t", "abc", "x"}, "拡張子が入力されていません\n"},
      {{"--pattern-file", dir / "missing", "x"}, "ファイル " + (dir / "missing") + " は開けません\n"},
      {{"--pattern-file", nul, "x"}, nul_refused},
      {{"--regex", "--pattern-file", nul, "x"}, nul_refused},
      {{"--replacement-file", nul, "abc"}, nul_refused},
      {{"--backup", "b", "--no-backup", "abc", "x"},
       "--backup と --no-backup は同時に指定できません\n" + see_help},
      {{"--bogus", "abc", "x"}, "不明なオプションです: --bogus\n" + see_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"replace"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.path());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(TakeSnapshot(dir.path()), before);
  }
}

TEST(ReplaceCommand, MissingOperandsAndEmptyListsAreRefused) {
  TempDir dir;
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"replace"}, "SEARCH が指定されていません\n" + see_help},
      {{"replace", "a"}, "REPLACEMENT が指定されていません\n" + see_help},
      {{"replace", "a", "b"}, "PATH が指定されていません\n" + see_help},
      {{"replace", "--pattern-file", dir / "p", "b"}, "PATH が指定されていません\n" + see_help},
      {{"replace", "a", "b", dir / "nothing-here"},
       "ファイルまたはフォルダ " + (dir / "nothing-here") + " が見つかりません\nファイルが登録されていません\n"},
      {{"replace", "--ext", "md", "a", "b", dir.path()}, "ファイルが登録されていません\n"},
  };
  WriteFile(dir / "a.txt", "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(clitest::FileNames(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(ReplaceCommand, TextFilesGiveExactBytes) {
  TempDir dir;
  // Bytes that no UTF-8 argument could give: a lone 0xFD, a duplicate NEC code, and a line end.
  WriteFile(dir / "pattern", "\x83\x5C");
  WriteFile(dir / "replacement", "\xFD\x87\x54|\\n");
  WriteFile(dir / "work/a.txt",
            "a\x83\x5C"
            "b");
  const CliResult plain = RunCli({"replace", "--no-backup", "--pattern-file", dir / "pattern",
                                  "--replacement-file", dir / "replacement", dir / "work"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(ReadFile(dir / "work/a.txt"), "a\xFD\x87\x54|\\nb\r\n");
  // In the engine's mode the same template file is a template: "\n" becomes a line end.
  WriteFile(dir / "work/a.txt",
            "a\x83\x5C"
            "b");
  const CliResult templ = RunCli(
      {"replace", "--regex", "--no-backup", "--replacement-file", dir / "replacement", "b", dir / "work"});
  EXPECT_EQ(templ.status, 0) << templ.err;
  EXPECT_EQ(ReadFile(dir / "work/a.txt"), "a\x83\x5C\xFD\x87\x54|\r\n\r\n");
}

}  // namespace

namespace {

// A flush that fails at the end of the run (a write-back error of the device, made here by the flush's
// test switch) ends the run with status 1 and names the file that may not be on the disk.
TEST(ReplaceCommand, AFailedFlushNamesTheFileAndEndsWithStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  platform::FailFlushesForTesting(true);
  const CliResult r = RunCli({"replace", "--no-backup", "b", "x", dir / "a.txt"});
  platform::FailFlushesForTesting(false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ファイル " + (dir / "a.txt") + " はディスクに書き込まれていない可能性があります\n");
}

}  // namespace
