// zorvan-batch find over folders as users keep them: UTF-8 beside Shift-JIS under --encoding auto, backups
// of earlier runs, filters, paths that name nothing, and plain text with --fuzzy.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/cli_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kBom = "\xEF\xBB\xBF";

// Returns find's records for path with the path and its TAB taken off and the other TABs as spaces.
std::vector<std::string> Records(const std::string& out, const std::string& path) {
  std::vector<std::string> records;
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind(path + "\t", 0) != 0) {
      ADD_FAILURE() << "unexpected line " << line;
      continue;
    }
    line.erase(0, path.size() + 1);
    for (char& c : line) c = c == '\t' ? ' ' : c;
    records.push_back(line);
  }
  return records;
}

// Returns find's output lines for people, for path, with "PATH:" taken off.
std::string LinesOf(const std::string& out, const std::string& path) {
  std::string lines;
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t end = out.find('\n', pos) + 1;
    const std::string line = out.substr(pos, end - pos);
    pos = end;
    if (line.rfind(path + ":", 0) != 0) {
      ADD_FAILURE() << "unexpected line " << line;
      continue;
    }
    lines += line.substr(path.size() + 1);
  }
  return lines;
}

// A UTF-8 file is searched through code page 932, and what find reports is counted in the file's own bytes
// and characters: offsets of its joined lines (the byte-order mark included) and of its stored bytes, lines
// and columns for people.
TEST(FindEncodingAuto, ReportsUtf8FilesInTheirOwnBytes) {
  struct Case {
    std::vector<std::string> options;
    std::string pattern;  // typed, UTF-8
    std::string stored;
    std::vector<std::string> joined;
    std::vector<std::string> raw;  // none: --groups, which does not go with --raw
    std::string lines;             // after "PATH:"
  };
  const Case cases[] = {
      // 表 and ソ take three bytes in UTF-8 and two in code page 932; an LF becomes CR LF when joined.
      {{}, "表", "a 表 ソ\\\nb表\n", {"2 5", "13 16"}, {"2 5", "12 15"}, "1:3:a 表 ソ\\\n2:2:b表\n"},
      {{}, "表", kBom + "表\r\nx表", {"3 6", "9 12"}, {"3 6", "9 12"}, "1:1:表\n2:2:x表\n"},
      {{}, "\\", kBom + "ソ\\", {"6 7"}, {"6 7"}, "1:2:ソ\\\n"},
      // ｿ takes three bytes in UTF-8 and one in code page 932.
      {{"--fuzzy"}, "ソ", "ｿ ソ\n", {"0 3", "4 7"}, {"0 3", "4 7"}, "1:1:ｿ ソ\n"},
      // A match over a line end: the joined CR LF stands for a lone CR on the disk.
      {{"--regex"}, "表\\r\\n表", "ソ表\r表", {"3 11"}, {"3 10"}, "1:2:ソ表\n"},
      {{"--regex"}, "$", "é\n", {}, {}, ""},  // é has no code: the file is named, and not searched
      {{"--regex", "--groups"}, "(表)(x)?y", "ソ表y ソ表xy", {"3 7 3 6 - -", "11 16 11 14 14 15"}, {}, ""},
      // Shift-JIS files are searched as ever.
      {{}, "表", "a\x95\x5C\n", {"1 3"}, {"1 3"}, "1:2:a表\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + c.pattern + " in " +
                 testing::PrintToString(c.stored));
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, c.stored);
    const bool groups = std::find(c.options.begin(), c.options.end(), "--groups") != c.options.end();
    for (const char* mode : {"", "--offsets", "--raw"}) {
      if (groups && *mode == '\0') continue;
      if (groups && std::string(mode) == "--raw") continue;
      std::vector<std::string> args = {"find", "--encoding", "auto"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      if (*mode != '\0') args.push_back("--offsets");
      if (std::string(mode) == "--raw") args.push_back("--raw");
      args.insert(args.end(), {"--", c.pattern, path});
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      if (*mode == '\0') {
        EXPECT_EQ(LinesOf(r.out, path), c.lines);
      } else {
        EXPECT_EQ(Records(r.out, path), std::string(mode) == "--raw" ? c.raw : c.joined) << mode;
      }
    }
    EXPECT_EQ(ReadFile(path), c.stored);
  }
}

TEST(FindEncodingAuto, NamesFilesThatDoNotConvertAndKeepsTheDefault) {
  TempDir dir;
  WriteFile(dir / "a-sjis.txt", "abc \x95\x5C\n");
  WriteFile(dir / "b-utf8.txt", "abc 表\n");
  WriteFile(dir / "c-bom.txt", kBom + "abc\n");
  WriteFile(dir / "d-wave.txt", "abc 〜\n");  // code page 932 holds only ～, which reads back as U+FF5E
  WriteFile(dir / "e-emoji.txt", "abc 😀\n");
  WriteFile(dir / "f-utf16.txt", std::string("\xFF\xFE"
                                             "a\0b\0c\0",
                                             8));
  const auto not_shift_jis = [&](const char* name) {
    return "ファイル " + (dir / name) +
           " はシフトJISではなくUTF-8またはUTF-16のテキストのため、置換の対象になりません\n";
  };
  const auto not_cp932 = [&](const char* name) {
    return "ファイル " + (dir / name) +
           " はUTF-8のテキストで、シフトJIS（コードページ "
           "932）で表せない文字を含むため、置換の対象になりません\n";
  };
  const CliResult automatic = RunCli({"find", "--encoding", "auto", "--count", "abc", dir.path()});
  EXPECT_EQ(automatic.status, 0);
  EXPECT_EQ(automatic.out,
            (dir / "a-sjis.txt") + "\t1\n" + (dir / "b-utf8.txt") + "\t1\n" + (dir / "c-bom.txt") + "\t1\n");
  EXPECT_EQ(automatic.err, not_cp932("d-wave.txt") + not_cp932("e-emoji.txt") + not_shift_jis("f-utf16.txt"));
  for (const std::vector<std::string>& sjis : {std::vector<std::string>{}, {"--encoding", "sjis"}}) {
    std::vector<std::string> args = {"find", "--count"};
    args.insert(args.end(), sjis.begin(), sjis.end());
    args.insert(args.end(), {"abc", dir.path()});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, (dir / "a-sjis.txt") + "\t1\n");
    EXPECT_EQ(r.err, not_shift_jis("b-utf8.txt") + not_shift_jis("c-bom.txt") + not_shift_jis("d-wave.txt") +
                         not_shift_jis("e-emoji.txt") + not_shift_jis("f-utf16.txt"));
  }
  const CliResult bad = RunCli({"find", "--encoding", "utf8", "abc", dir.path()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "--encoding には sjis か auto を指定してください: utf8\n使い方は zorvan-batch --help "
            "で表示できます。\n");
}

// A large UTF-8 file goes piece by piece: its offsets, lines and counts are those of the whole file, and a
// character that does not convert far into it keeps every match of it from being listed.
TEST(FindEncodingAuto, ALargeUtf8FileGivesTheWholeFilesOffsets) {
  std::string text = kBom;
  std::string joined = kBom;  // its lines joined with CR LF
  std::vector<std::string> raw;
  std::vector<std::string> offsets;
  std::string lines;
  for (int i = 1; text.size() < 2300000; ++i) {
    const bool hit = i % 9973 == 0;
    // Lines that end in 。 (E3 80 82): 0x82 is a lead byte's value, so only UTF-8 may cut the text there.
    const std::string line = (hit ? "ｿ表needle " : "hay ") + std::to_string(i) + "。";
    if (hit) {
      raw.push_back(std::to_string(text.size() + 3) + " " + std::to_string(text.size() + 6));
      offsets.push_back(std::to_string(joined.size() + 3) + " " + std::to_string(joined.size() + 6));
      lines += std::to_string(i) + ":2:" + line + "\n";
    }
    text += line + (i % 2 == 0 ? "\r\n" : "\n");
    joined += line + "\r\n";
  }
  TempDir dir;
  const std::string path = dir / "big.txt";
  WriteFile(path, text);
  for (const bool regex : {false, true}) {
    SCOPED_TRACE(regex ? "--regex" : "plain");
    // Returns the output of find with the options given, before the pattern and the path.
    const auto find = [&](std::vector<std::string> options) {
      std::vector<std::string> args = {"find", "--encoding", "auto"};
      if (regex) args.push_back("--regex");
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"表", path});
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      return r.out;
    };
    EXPECT_EQ(LinesOf(find({}), path), lines);
    EXPECT_EQ(Records(find({"--offsets"}), path), offsets);
    EXPECT_EQ(Records(find({"--offsets", "--raw"}), path), raw);
    EXPECT_EQ(find({"--count"}), path + "\t" + std::to_string(raw.size()) + "\n");
  }
  WriteFile(path, text + "é\n");
  for (const char* output : {"--offsets", "--count", "-l", "--color=never"}) {
    const CliResult r = RunCli({"find", "--encoding", "auto", output, "表", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("表せない文字"), std::string::npos) << r.err;
  }
}

TEST(FindFilters, ChooseFilesAsReplaceChoosesThem) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> listed;  // relative to the folder, in list order
  };
  const Case cases[] = {
      {{}, {"sub/c.txt", "sub/d.md", "a.txt", "b.TXT", "e.log", "noext"}},
      {{"--ext", "txt"}, {"sub/c.txt", "a.txt", "b.TXT"}},
      {{"--ext", ".txt"}, {"sub/c.txt", "a.txt", "b.TXT"}},
      {{"--ext", "txt,.md"}, {"sub/c.txt", "sub/d.md", "a.txt", "b.TXT"}},
      {{"--ext", "md", "--ext", "log"}, {"sub/d.md", "e.log"}},
      {{"--exclude", "sub"}, {"a.txt", "b.TXT", "e.log", "noext"}},
      {{"--exclude", "*.TXT", "--exclude", "no?xt"}, {"sub/d.md", "e.log"}},
      {{"--include-backups"},
       {"sub/c.txt", "sub/c.txt.bak", "sub/d.md", "a.txt", "a.txt.bak", "b.TXT", "e.log", "noext"}},
      {{"--include-backups", "--ext", "bak"}, {"sub/c.txt.bak", "a.txt.bak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    for (const char* name :
         {"a.txt", "a.txt.bak", "b.TXT", "noext", "e.log", "sub/c.txt", "sub/c.txt.bak", "sub/d.md"}) {
      WriteFile(dir / name, "q");
    }
    std::vector<std::string> args = {"find", "--count"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"q", dir.path()});
    const CliResult r = RunCli(args);
    std::string expected;
    for (const std::string& name : c.listed) expected += (dir / name) + "\t1\n";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  // A backup named by itself is searched; one found in a folder is not, unless asked for.
  TempDir dir;
  WriteFile(dir / "app.ini.bak", "v=0\n");
  EXPECT_EQ(RunCli({"find", "-l", "v=", dir / "app.ini.bak"}).out, (dir / "app.ini.bak") + "\n");
  const CliResult folder = RunCli({"find", "-l", "v=", dir.path()});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "ファイルが登録されていません\n");
}

TEST(FindMissingPath, IsNamedAndFailsWhileTheOtherPathsAreSearched) {
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  const std::string gone = dir / "gone";
  const CliResult r = RunCli({"find", "abc", gone, dir / "a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ファイルまたはフォルダ " + gone + " が見つかりません\n");
  EXPECT_EQ(r.out, (dir / "a.txt") + ":1:1:abc\n");
  // Alone, nothing is searched: the path is named, then the empty list refused.
  const CliResult alone = RunCli({"find", "abc", gone});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err,
            "ファイルまたはフォルダ " + gone + " が見つかりません\nファイルが登録されていません\n");
}

// Plain text with --fuzzy finds what replace --fuzzy replaces: its variants, the text taken literally.
TEST(FindFuzzyPlain, FindsVariantsAndTakesThePatternLiterally) {
  struct Case {
    std::string pattern;  // typed, UTF-8
    std::string stored;
    std::vector<std::string> offsets;
  };
  const Case cases[] = {
      {"ア", "\xB1\x82\xA0\x83\x41", {"0 1", "1 3", "3 5"}},  // ｱ, あ, ア
      {"a.c", "abc a.c", {"4 7"}},                            // no pattern
      {"(*)", "(*)(+)", {"0 3"}},
      {"ｿ\\", "\x83\x5C\\ \x83\x5C", {"0 3"}},  // ソ ends in 5C; the backslash is one character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, c.stored);
    const CliResult r = RunCli({"find", "--fuzzy", "--offsets", "--", c.pattern, path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Records(r.out, path), c.offsets);
    // The same occurrences, counted by the replacement.
    const CliResult dry = RunCli({"replace", "--fuzzy", "--dry-run", "--", c.pattern, "x", path});
    const std::string count = std::to_string(c.offsets.size());
    EXPECT_EQ(dry.out, path + "\t" + count + "\treplaced\n置換終了\n" +
                           clitest::Figures(1, 1, "置換 " + count + " 箇所", 0, 0, true));
  }
}

}  // namespace
