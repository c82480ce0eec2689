// zorvan-batch replace over folders as users keep them: files without a match, UTF-8 beside Shift-JIS,
// backups of earlier runs, filters and paths that name nothing.
#include <gtest/gtest.h>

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

// Large enough to be replaced piece by piece.
const std::string kLarge = std::string(3 << 20, 'z') + "\n";

// Gives every file below folder old last-write times and last-access times in the future, so that merely
// reading a file moves none of its times.
void SetOldTimes(const std::string& folder) {
  for (const auto& [name, state] : TakeSnapshot(folder)) {
    clitest::SetTimes(folder + "/" + name, 1000000000, 4000000000);
  }
}

TEST(ReplaceChangedOnly, WritesAndBacksUpOnlyFilesWithAMatch) {
  // Without backups each file is read through the hold that also replaces it.
  for (const std::vector<std::string>& mode :
       std::vector<std::vector<std::string>>{{}, {"--regex"}, {"--no-backup"}}) {
    SCOPED_TRACE(testing::PrintToString(mode));
    const bool backups = mode != std::vector<std::string>{"--no-backup"};
    TempDir dir;
    WriteFile(dir / "hit.txt", "abc\nx");
    WriteFile(dir / "lf.txt", "none\nno final line end");
    WriteFile(dir / "cr.txt", "none\r");
    WriteFile(dir / "crlf.txt", "none\r\n");
    WriteFile(dir / "empty.txt", "");
    WriteFile(dir / "big.txt", kLarge);
    WriteFile(dir / "big-hit.txt", kLarge + "abc\n");
    SetOldTimes(dir.path());
    const clitest::Snapshot before = TakeSnapshot(dir.path());
    std::vector<std::string> args = {"replace", "--changed-only"};
    args.insert(args.end(), mode.begin(), mode.end());
    args.insert(args.end(), {"abc", "X", dir.path()});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The five files without a match are passed over.
    EXPECT_EQ(r.out, "置換終了\n" + Figures(2, 2, "置換 2 箇所", 5, 0));
    const clitest::Snapshot after = TakeSnapshot(dir.path());
    for (const char* untouched : {"lf.txt", "cr.txt", "crlf.txt", "empty.txt", "big.txt"}) {
      SCOPED_TRACE(untouched);
      EXPECT_EQ(after.at(untouched), before.at(untouched));  // bytes and all three times
    }
    EXPECT_EQ(ReadFile(dir / "hit.txt"), "X\r\nx\r\n");
    EXPECT_EQ(ReadFile(dir / "big-hit.txt"), std::string(3 << 20, 'z') + "\r\nX\r\n");
    EXPECT_EQ(after.size(), before.size() + (backups ? 2 : 0));
    if (!backups) continue;
    EXPECT_EQ(ReadFile(dir / "hit.txt.bak"), "abc\nx");
    EXPECT_EQ(ReadFile(dir / "big-hit.txt.bak"), kLarge + "abc\n");
  }
}

TEST(ReplaceDryRun, TellsWhatTheRunWouldDoToEachFile) {
  struct Case {
    std::string stored;
    std::string record;  // what follows the path
  };
  const Case cases[] = {
      {"abc abc\n", "2\treplaced"},
      {"abc\r\n", "1\treplaced"},
      {"none\n", "0\tline-ends"},                // LF becomes CR LF
      {"none\r\nlast", "0\tline-ends"},          // the last line gains its line end
      {"none\r", "0\tline-ends"},                // a lone CR is a line end too
      {"none\r\n", "0\tsame"},                   // written again unchanged: only its times move
      {"", "0\tsame"},
      {kLarge, "0\tline-ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored.substr(0, 16)));
    TempDir dir;
    WriteFile(dir / "f.txt", c.stored);
    SetOldTimes(dir.path());
    const clitest::Snapshot before = TakeSnapshot(dir.path());
    const CliResult dry = RunCli({"replace", "--dry-run", "abc", "X", dir / "f.txt"});
    EXPECT_EQ(dry.status, 0);
    const bool same = c.record.ends_with("same");
    EXPECT_EQ(dry.out, (dir / "f.txt") + "\t" + c.record + "\n置換終了\n" +
                           Figures(1, same ? 0 : 1, "置換 " + c.record.substr(0, 1) + " 箇所", 0, 0, true));
    EXPECT_EQ(TakeSnapshot(dir.path()), before);
    // The real run then does what the record said.
    ASSERT_EQ(RunCli({"replace", "--no-backup", "abc", "X", dir / "f.txt"}).status, 0);
    const clitest::FileState after = TakeSnapshot(dir.path()).at("f.txt");
    EXPECT_EQ(after.bytes == c.stored, c.record.ends_with("same"));
    EXPECT_NE(after.modified_ns, before.at("f.txt").modified_ns);
  }
  // With --changed-only only the files that would be written are listed, as -0 records too.
  TempDir dir;
  WriteFile(dir / "a.txt", "abc\n");
  WriteFile(dir / "b.txt", "none\n");
  const CliResult only = RunCli({"replace", "--dry-run", "--changed-only", "-0", "abc", "X", dir.path()});
  EXPECT_EQ(only.out, (dir / "a.txt") + "\t1\treplaced" + std::string(1, '\0') + "置換終了\n" +
                          Figures(1, 1, "置換 1 箇所", 1, 0, true));
}

TEST(ReplaceExitStatus, FilesPassedOverAreNoFailureUnlikeFilesThatCannotBeWritten) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    bool read_only_b;
    int status;
  };
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  const Case cases[] = {
      {{{"a.txt", "abc"}, {"b.png", png}}, false, 0},                     // a zero byte: passed over
      {{{"a.txt", "abc"}, {"b.txt", "abc \xE8\xA1\xA8"}}, false, 0},      // UTF-8: passed over
      {{{"a.txt", "abc"}, {"b.txt", "abc"}}, true, 1},                    // read-only: a failure
      {{{"a.png", png}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files.size()) + (c.read_only_b ? " read-only" : ""));
    TempDir dir;
    for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
    if (c.read_only_b) clitest::MakeReadOnly(dir / "b.txt");
    EXPECT_EQ(RunCli({"replace", "--no-backup", "abc", "x", dir.path()}).status, c.status);
  }
}

TEST(ReplaceFilters, ChooseFilesByExtensionNameAndBackup) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> listed;  // relative to the folder, in list order
  };
  const Case cases[] = {
      {{}, {"sub/c.txt", "sub/d.md", "a.txt", "b.TXT", "e.log", "f.txt.old", "noext"}},
      {{"--ext", "txt"}, {"sub/c.txt", "a.txt", "b.TXT"}},
      {{"--ext", ".txt"}, {"sub/c.txt", "a.txt", "b.TXT"}},
      {{"--ext", "txt,.md"}, {"sub/c.txt", "sub/d.md", "a.txt", "b.TXT"}},
      {{"--ext", "md", "--ext", "log"}, {"sub/d.md", "e.log"}},
      {{"--ext", "*"}, {"sub/c.txt", "sub/d.md", "a.txt", "b.TXT", "e.log", "f.txt.old", "noext"}},
      {{"--exclude", "sub"}, {"a.txt", "b.TXT", "e.log", "f.txt.old", "noext"}},
      {{"--exclude", "*.TXT", "--exclude", "no?xt"}, {"sub/d.md", "e.log", "f.txt.old"}},
      {{"--include-backups"},
       {"sub/c.txt", "sub/c.txt.bak", "sub/d.md", "a.txt", "a.txt.bak", "b.TXT", "e.log", "f.txt.old", "noext"}},
      // Another backup extension: .bak files are the user's own then, the .old ones are backups.
      {{"--backup", "old"}, {"sub/c.txt", "sub/c.txt.bak", "sub/d.md", "a.txt", "a.txt.bak", "b.TXT", "e.log", "noext"}},
      {{"--no-backup", "--ext", "bak"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    for (const char* name : {"a.txt", "a.txt.bak", "b.TXT", "noext", "e.log", "f.txt.old", "sub/c.txt",
                             "sub/c.txt.bak", "sub/d.md"}) {
      WriteFile(dir / name, "q");
    }
    std::vector<std::string> args = {"replace", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"q", "q", dir.path()});
    const CliResult r = RunCli(args);
    std::string expected;
    for (const std::string& name : c.listed) expected += (dir / name) + "\t1\treplaced\n";
    if (c.listed.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "ファイルが登録されていません\n");
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      const int n = static_cast<int>(c.listed.size());
      EXPECT_EQ(r.out, expected + "置換終了\n" + Figures(n, n, "置換 " + std::to_string(n) + " 箇所", 0, 0, true));
    }
  }
}

TEST(ReplaceFilters, AFileNamedByItselfIsTakenEvenWhenItLooksLikeABackup) {
  TempDir dir;
  WriteFile(dir / "app.ini", "v=1\n");
  WriteFile(dir / "app.ini.bak", "v=0\n");
  // Twice over the folder: the second run neither rewrites the first run's backup nor backs it up.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RunCli({"replace", "v=", "w=", dir.path()}).status, 0);
  }
  EXPECT_EQ(clitest::FileNames(dir.path()), (std::vector<std::string>{"app.ini", "app.ini.bak"}));
  EXPECT_EQ(ReadFile(dir / "app.ini.bak"), "w=1\r\n");
  const CliResult named = RunCli({"replace", "--dry-run", "v=", "w=", dir / "app.ini.bak"});
  EXPECT_EQ(named.out, (dir / "app.ini.bak") + "\t0\tsame\n置換終了\n" + Figures(1, 0, "置換 0 箇所", 0, 0, true));
}

TEST(ReplaceMissingPath, IsNamedAndFailsWhileTheOtherPathsAreDone) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  const std::string gone = dir / "gone";
  const CliResult r = RunCli({"replace", "--no-backup", "abc", "x", gone, dir / "a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ファイルまたはフォルダ " + gone + " が見つかりません\n");
  // The path that names nothing is no file of the run: it is named on its own.
  EXPECT_EQ(r.out, "置換終了\n" + Figures(1, 1, "置換 1 箇所", 0, 0));
  EXPECT_EQ(ReadFile(dir / "a.txt"), "x\r\n");
  // Alone, nothing is done: the path is named, then the empty list refused.
  const CliResult alone = RunCli({"replace", "abc", "x", gone});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "ファイルまたはフォルダ " + gone + " が見つかりません\nファイルが登録されていません\n");
}

TEST(ReplaceFuzzyPlain, MatchesVariantsAndTakesBothTextsLiterally) {
  struct Case {
    std::string search;  // typed, UTF-8
    std::string replacement;
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {"ア", "X", "\xB1\x82\xA0\x83\x41", "XXX\r\n"},         // ｱ, あ, ア
      {"a.c", "&\\n", "abc a.c", "abc &\\n\r\n"},           // no pattern, no template
      {"ｿ", "ソ\\", "\x83\x5C", "\x83\x5C\\\r\n"},            // ソ ends in 5C; the backslash stays one
      {"(*)", "x", "(*)(+)", "x(+)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search + " -> " + c.replacement);
    TempDir dir;
    WriteFile(dir / "f.txt", c.stored);
    const CliResult r = RunCli({"replace", "--fuzzy", "--no-backup", "--", c.search, c.replacement, dir / "f.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "f.txt"), c.expected);
  }
}

TEST(ReplaceEncodingAuto, ReplacesUtf8ThroughCodePage932AndRefusesWhatCannotGoBack) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::vector<std::string> options;
    std::string search;
    std::string stored;
    std::string expected;  // the file afterwards
    std::string record;    // of the dry run, after the path; empty when the file is named instead
  };
  const Case cases[] = {
      {{}, "表", "a 表 ソ\\\n", "a 置 ソ\\\r\n", "1\treplaced"},
      {{}, "表", bom + "表\n", bom + "置\r\n", "1\treplaced"},
      {{}, "abc", bom + "x\n", bom + "x\r\n", "0\tline-ends"},
      {{}, "abc", bom, bom, "0\tsame"},
      {{}, "ｿ", "ソ ｿ\r\n", "ソ 置\r\n", "1\treplaced"},
      // No code of its own in code page 932, or one that reads back as another character.
      {{}, "abc", "abc é\n", "abc é\n", ""},
      {{}, "abc", "abc 〜\n", "abc 〜\n", ""},
      {{}, "abc", "abc 😀\n", "abc 😀\n", ""},
      {{"--changed-only"}, "表", "表 é\n", "表 é\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored));
    TempDir dir;
    WriteFile(dir / "f.txt", c.stored);
    std::vector<std::string> args = {"replace", "--encoding", "auto"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> dry_args = args;
    dry_args.push_back("--dry-run");
    for (std::vector<std::string>* a : {&dry_args, &args}) a->insert(a->end(), {c.search, "置", dir / "f.txt"});
    const std::string refused = "置換終了\n\n" + (dir / "f.txt") +
                                "\n以上のファイルはUTF-8のテキストで、シフトJIS（コードページ 932）で表せない"
                                "文字を含むため、変更せずに残しました。\n";
    // A file named instead of written is passed over.
    const auto figures = [&c](bool dry_run) {
      if (c.record.empty()) return Figures(0, 0, "置換 0 箇所", 1, 0, dry_run);
      return Figures(1, c.record.ends_with("same") ? 0 : 1, "置換 " + c.record.substr(0, 1) + " 箇所", 0, 0,
                     dry_run);
    };
    const CliResult dry = RunCli(dry_args);
    EXPECT_EQ(dry.out, (c.record.empty() ? refused : (dir / "f.txt") + "\t" + c.record + "\n置換終了\n") +
                           figures(true));
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (c.record.empty() ? refused : "置換終了\n") + figures(false));
    EXPECT_EQ(ReadFile(dir / "f.txt"), c.expected);
    EXPECT_EQ(clitest::FileNames(dir.path()).size(), c.record.empty() ? 1u : 2u);  // a backup when written
    if (!c.record.empty()) {
      EXPECT_EQ(ReadFile(dir / "f.txt.bak"), c.stored);
    }
  }
}

TEST(ReplaceEncodingAuto, LeavesUtf16AloneAndANewTextThatCannotGoBack) {
  TempDir dir;
  const std::string utf16("\xFF\xFE" "a\0b\0c\0", 8);
  WriteFile(dir / "u16.txt", utf16);
  WriteFile(dir / "u8.txt", "abc 表\n");
  WriteFile(dir / "sjis.txt", "abc \x95\x5C\n");
  // A replacement byte without a character has no UTF-8 to go back to.
  WriteFile(dir / "replacement", "\xFD");
  const CliResult r = RunCli({"replace", "--encoding", "auto", "--no-backup", "--replacement-file",
                              dir / "replacement", "abc", dir / "u16.txt", dir / "u8.txt", dir / "sjis.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "置換終了\n\n" + (dir / "u16.txt") +
                       "\n以上のファイルはシフトJISではなくUTF-8またはUTF-16のテキストのため、変更せずに残しました。\n\n" +
                       (dir / "u8.txt") +
                       "\n以上のファイルはUTF-8のテキストで、シフトJIS（コードページ 932）で表せない文字を含むため、"
                       "変更せずに残しました。\n" + Figures(1, 1, "置換 1 箇所", 2, 0));
  EXPECT_EQ(ReadFile(dir / "u16.txt"), utf16);
  EXPECT_EQ(ReadFile(dir / "u8.txt"), "abc 表\n");
  EXPECT_EQ(ReadFile(dir / "sjis.txt"), "\xFD \x95\x5C\r\n");
}

TEST(ReplaceEncodingAuto, GoesPieceByPieceForShiftJisAndWholeForUtf8) {
  TempDir dir;
  WriteFile(dir / "sjis.txt", kLarge + "\x95\x5C\n");
  WriteFile(dir / "utf8.txt", kLarge + "表\n");
  const CliResult r = RunCli({"replace", "--encoding", "auto", "--no-backup", "表", "X", dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "置換終了\n" + Figures(2, 2, "置換 2 箇所", 0, 0));
  EXPECT_EQ(ReadFile(dir / "sjis.txt"), std::string(3 << 20, 'z') + "\r\nX\r\n");
  EXPECT_EQ(ReadFile(dir / "utf8.txt"), std::string(3 << 20, 'z') + "\r\nX\r\n");
}

}  // namespace
