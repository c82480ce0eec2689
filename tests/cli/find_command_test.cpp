// zorvan-batch find: the matches that replace would replace, in the joined text and in the stored bytes.
#include <gtest/gtest.h>

#include "batch/line_text.h"
#include "batch/searched_text.h"
#include "batch/shown_name.h"
#include "platform/file.h"
#include "regex/regex.h"
#include "tests/cli/cli_test_util.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace {

using clitest::CliResult;
using clitest::RunCli;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Returns the [start, end) of the occurrences of search in text that the plain replacement replaces.
std::vector<std::pair<std::size_t, std::size_t>> FindPlain(std::string_view text, std::string_view search) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  batch::ForEachPlain(text, search, [&found](std::size_t start, std::size_t end) { found.emplace_back(start, end); });
  return found;
}

// Returns the offsets of find's output lines for one file, "start end" each, without the path.
std::vector<std::string> Offsets(const std::string& out, const std::string& path) {
  std::vector<std::string> offsets;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t end = out.find('\n', pos);
    const std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind(path + "\t", 0) != 0) {
      ADD_FAILURE() << "unexpected line " << line;
      continue;
    }
    std::string rest = line.substr(path.size() + 1);
    rest[rest.find('\t')] = ' ';
    offsets.push_back(rest);
  }
  return offsets;
}

TEST(FindCommand, ReportsOffsetsInTheJoinedTextAndInTheStoredBytes) {
  struct Case {
    std::vector<std::string> options;
    std::string pattern;  // typed, UTF-8
    std::string stored;
    std::vector<std::string> joined;
    std::vector<std::string> raw;
  };
  const Case cases[] = {
      // ソ (0x83 0x5C) and a backslash before the text searched, CR LF and LF files.
      {{}, "abc", "\x83\x5C\\abc\r\nabc\r\n", {"3 6", "8 11"}, {"3 6", "8 11"}},
      {{}, "abc", "\x83\x5C\\abc\nabc\n", {"3 6", "8 11"}, {"3 6", "7 10"}},
      {{}, "\\", "\x83\x5C\\\n\x83\x5C", {"2 3"}, {"2 3"}},  // never the trail byte of ソ
      {{}, "ソ", "a\n\x83\x5C\x83\x5C", {"3 5", "5 7"}, {"2 4", "4 6"}},
      {{"--regex"}, "c$", "abc\nabc", {"2 3", "7 8"}, {"2 3", "6 7"}},
      {{"--regex"}, "$", "abc\nabc", {"3 3", "8 8"}, {"3 3", "7 7"}},
      {{"--regex", "--line-sep", "lf"}, "$", "abc\nabc", {"4 4", "9 9"}, {"3 3", "7 7"}},
      {{"--regex"}, "\\n", "a\nb\n", {"2 3", "5 6"}, {"1 2", "3 4"}},
      {{"--regex"}, "a\\r\\nb", "a\rb", {"0 4"}, {"0 3"}},
      {{"--regex"}, "b\\r\\n", "ab", {"1 4"}, {"1 2"}},  // the appended line end stands for nothing
      {{"--regex"}, "x*", "a\x83\x5C", {"0 0", "1 1", "3 3"}, {"0 0", "1 1", "3 3"}},
      {{"--regex", "--fuzzy"}, "ア", "\xB1\x82\xA0\n\x83\x41", {"0 1", "1 3", "5 7"}, {"0 1", "1 3", "4 6"}},
      {{"--regex"}, "a", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + c.pattern + " in " +
                 testing::PrintToString(c.stored));
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, c.stored);
    for (const bool raw : {false, true}) {
      std::vector<std::string> args = {"find", "--offsets"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      if (raw) args.push_back("--raw");
      args.insert(args.end(), {"--", c.pattern, path});
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Offsets(r.out, path), raw ? c.raw : c.joined) << (raw ? "--raw" : "joined");
    }
    EXPECT_EQ(ReadFile(path), c.stored);
  }
}

TEST(FindCommand, MatchesAreExactlyWhatReplaceReplaces) {
  // Wrapping every reported match of the joined text must give what replace writes with the template <&>.
  const std::string stored =
      "ab\\\x83\x5C"
      "b\nxb\r\rbbb\r\n\x83\x62"
      "b";
  struct Case {
    std::vector<std::string> mode;
    std::string pattern;
    std::string templ;
  };
  const Case cases[] = {
      {{}, "b", "<b>"},           {{}, "\\", "<\\>"},          {{"--regex"}, "b+", "<&>"},
      {{"--regex"}, "b*", "<&>"}, {{"--regex"}, "^|$", "<&>"}, {{"--regex"}, "[^b]\\r?\\n", "<&>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.mode) + " " + c.pattern);
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, stored);
    std::vector<std::string> find_args = {"find", "--offsets"};
    find_args.insert(find_args.end(), c.mode.begin(), c.mode.end());
    find_args.insert(find_args.end(), {"--", c.pattern, path});
    const CliResult found = RunCli(find_args);
    ASSERT_EQ(found.status, 0) << found.err;

    const std::string joined = batch::JoinCrLf(stored);
    std::string expected;
    std::size_t copied = 0;
    for (const std::string& offsets : Offsets(found.out, path)) {
      const std::size_t start = std::stoul(offsets.substr(0, offsets.find(' ')));
      const std::size_t end = std::stoul(offsets.substr(offsets.find(' ') + 1));
      expected += joined.substr(copied, start - copied) + "<" + joined.substr(start, end - start) + ">";
      copied = end;
    }
    expected = batch::JoinCrLf(expected + joined.substr(copied));

    std::vector<std::string> replace_args = {"replace", "--no-backup"};
    replace_args.insert(replace_args.end(), c.mode.begin(), c.mode.end());
    replace_args.insert(replace_args.end(), {"--", c.pattern, c.templ, path});
    ASSERT_EQ(RunCli(replace_args).status, 0);
    EXPECT_EQ(ReadFile(path), expected);
  }
}

TEST(FindCommand, CountsEveryFileInListOrder) {
  TempDir dir;
  WriteFile(dir / "b.txt", "aa\na");
  WriteFile(dir / "a.txt", "xyz");
  WriteFile(dir / "sub/c.txt", "a");
  const CliResult r = RunCli({"find", "--count", "a", dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, (dir / "sub/c.txt") + "\t1\n" + (dir / "a.txt") + "\t0\n" + (dir / "b.txt") + "\t3\n");
  EXPECT_EQ(r.err, "");
}

TEST(FindCommand, FilesItCannotSearchAreNamedOnStandardErrorWithStatus1) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "a");
  WriteFile(dir / "c.txt", std::string("a\0a", 3));
  // Another program writing b.txt keeps readers out, as it does for the replacement.
  const platform::File writer = platform::File::OpenForWrite(dir / "b.txt");
  ASSERT_TRUE(writer.IsOpen());
  const CliResult r = RunCli({"find", "--count", "a", dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, (dir / "a.txt") + "\t1\n");
  EXPECT_EQ(r.err, "ファイル " + (dir / "b.txt") + " は開けません\nファイル " + (dir / "c.txt") +
                       " はNUL文字（0x00）を含むため、置換の対象になりません\n");
}

TEST(FindCommand, FilesTheReplacementPassesOverAreNamedWithoutFailure) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "a \xE8\xA1\xA8");
  WriteFile(dir / "c.txt", std::string("a\0a", 3));
  const CliResult r = RunCli({"find", "--count", "a", dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, (dir / "a.txt") + "\t1\n");
  EXPECT_EQ(r.err, "ファイル " + (dir / "b.txt") +
                       " はシフトJISではなくUTF-8またはUTF-16のテキストのため、置換の対象になりません\n"
                       "ファイル " +
                       (dir / "c.txt") + " はNUL文字（0x00）を含むため、置換の対象になりません\n");
}

TEST(FindCommand, RefusesBadInputsBeforeReadingAnyFile) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "empty", "");
  WriteFile(dir / "nul-byte", std::string("a\0pple", 6));
  const std::string see_help = "使い方は zorvan-batch --help で表示できます。\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"find", "--regex", "(a", dir.path()}, "右(閉じ)括弧が必要です\n"},
      {{"find", "--pattern-file", dir / "nul-byte", dir.path()},
       "ファイル " + (dir / "nul-byte") +
           " はNUL文字（0x00）を含むため、検索文字列や置換文字列として使えません\n"},
      {{"find", "--regex", "--pattern-file", dir / "empty", dir.path()}, "検索文字列が入力されていません\n"},
      {{"find", "", dir.path()}, "検索文字列が入力されていません\n"},
      {{"find", "a", dir / "none"},
       "ファイルまたはフォルダ " + (dir / "none") + " が見つかりません\nファイルが登録されていません\n"},
      {{"find", "--line-sep", "cr", "a", dir.path()},
       "--line-sep には crlf か lf を指定してください: cr\n" + see_help},
      {{"find", "--fuzzy", "--groups", "a", dir.path()}, "--groups は --regex と一緒に指定してください\n" + see_help},
      {{"find", "--raw", "a", dir.path()}, "--raw は --offsets と一緒に指定してください\n" + see_help},
      {{"find", "--offsets", "--count", "a", dir.path()}, "--offsets と --count は同時に指定できません\n" + see_help},
      {{"find", "--count", "-l", "a", dir.path()}, "--count と -l は同時に指定できません\n" + see_help},
      {{"find", "--color", "yes", "a", dir.path()},
       "--color には auto、always、never のいずれかを指定してください: yes\n" + see_help},
      {{"find"}, "PATTERN が指定されていません\n" + see_help},
      {{"find", "a"}, "PATH が指定されていません\n" + see_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A file large enough to be searched piece by piece: the offsets and counts are those of the whole joined
// text, in LF and CR LF files, for regular expressions and plain strings; a zero byte far in is still found.
TEST(FindCommand, ALargeFileGivesTheWholeTextOffsets) {
  std::string lf_text;
  for (int i = 0; lf_text.size() < 2200000; ++i) {
    lf_text += std::to_string(i) + (i % 7 == 0 ? " \x95\x5C\n" : i % 5 == 0 ? "\n\n" : " abc ");
  }
  const std::string crlf_text = batch::JoinCrLf(lf_text);
  const std::string* const texts[] = {&lf_text, &crlf_text};
  struct Case {
    std::vector<std::string> options;
    std::string pattern;
    std::string sjis_pattern;
  };
  const Case cases[] = {{{"--regex"}, "^[0-9]*7|c $", "^[0-9]*7|c $"}, {{}, "表", "\x95\x5C"}};
  for (const std::string* text : texts) {
    TempDir dir;
    const std::string path = dir / "big.txt";
    WriteFile(path, *text);
    const std::string joined = batch::JoinCrLf(*text);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pattern);
      std::vector<std::pair<std::size_t, std::size_t>> expected;
      if (c.options.empty()) {
        expected = FindPlain(joined, c.sjis_pattern);
      } else {
        regex::TAWKStr awk;
        awk.SetRegExp(c.sjis_pattern);
        awk.ForEachMatch(joined,
                         [&](std::size_t start, std::size_t end) { expected.emplace_back(start, end); });
      }
      std::vector<std::string> args = {"find"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(c.pattern);
      args.push_back(path);
      args.insert(args.begin() + 1, "--offsets");
      const CliResult listed = RunCli(args);
      EXPECT_EQ(listed.status, 0) << listed.err;
      const std::vector<std::string> offsets = Offsets(listed.out, path);
      ASSERT_EQ(offsets.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(offsets[i], std::to_string(expected[i].first) + " " + std::to_string(expected[i].second));
      }
      args[1] = "--count";
      EXPECT_EQ(RunCli(args).out, path + "\t" + std::to_string(expected.size()) + "\n");
    }
  }
  TempDir dir;
  std::string with_zero = lf_text;
  with_zero[with_zero.size() - 3] = '\0';
  WriteFile(dir / "zero.txt", with_zero);
  const CliResult zero = RunCli({"find", "--count", "abc", dir / "zero.txt"});
  EXPECT_EQ(zero.status, 0);  // passed over on purpose, as the replacement does
  EXPECT_EQ(zero.out, "");
  EXPECT_NE(zero.err.find("zero.txt"), std::string::npos);
  // UTF-8 text is found out only at its end, yet nothing of it is listed.
  std::string utf8;
  while (utf8.size() < 2200000) utf8 += "abc \xE8\xA1\xA8\n";
  WriteFile(dir / "utf8.txt", utf8);
  for (const char* option : {"--count", "--offsets", "-l", "--regex"}) {
    const CliResult r = RunCli({"find", option, "abc", dir / "utf8.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("utf8.txt"), std::string::npos);
  }
}

TEST(FindPlain, AgreesWithThePlainReplacement) {
  // Every text of up to four pieces over an alphabet with a trail byte 0x5C, a lone lead byte and CR LF.
  const std::vector<std::string> pieces = {"\x83\x5C", "\\", "a", "\x83", "\r\n"};
  const std::vector<std::string> searches = {"\\", "a", "\\a", "\x5C\x83", "\x83\x5C", "aa", "\n\x83"};
  std::vector<std::string> texts = {""};
  for (int length = 0; length < 4; ++length) {
    const std::size_t count = texts.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (const std::string& piece : pieces) texts.push_back(texts[i] + piece);
    }
  }
  for (const std::string& search : searches) {
    for (const std::string& text : texts) {
      regex::MatchCount count = 0;
      const std::string replaced = batch::ReplacePlain(text, search, "<>", count);
      std::string rebuilt;
      std::size_t copied = 0;
      const auto found = FindPlain(text, search);
      for (const auto& [start, end] : found) {
        rebuilt += text.substr(copied, start - copied) + "<>";
        copied = end;
      }
      rebuilt += text.substr(copied);
      ASSERT_EQ(rebuilt, replaced) << testing::PrintToString(search) << " in "
                                   << testing::PrintToString(text);
      ASSERT_EQ(static_cast<int>(found.size()), count);
    }
  }
}

// Matches are written as they are found: a file with millions of them needs no more memory than one with
// none. The whole file is read in both runs, so what differs is only what the matches themselves would take.
TEST(FindCommand, MemoryDoesNotGrowWithTheNumberOfMatches) {
  // Each of the runs writes millions of lines, which takes Wine many minutes.
  if (testsupport::UnderWine()) GTEST_SKIP() << "millions of lines of output are too slow under Wine";
  TempDir dir;
  std::string text;
  while (text.size() < (6u << 20)) text += "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\n";
  WriteFile(dir / "big.txt", text);  // about 6.2 million one-character matches of "."
  struct Case {
    std::vector<std::string> options;
    const char* pattern;
  };
  const Case cases[] = {{{"--regex", "--offsets"}, "."},
                        {{"--regex", "--offsets", "--raw"}, "."},
                        {{"--regex", "--count"}, "."},
                        {{"--regex"}, "."},
                        {{"--offsets"}, "a"},
                        {{"--offsets", "--raw"}, "a"},
                        {{}, "a"}};
  int status = -1;
  const long none = clitest::PeakMemoryKb({"find", "--regex", "--offsets", "--raw", "zzz", dir / "big.txt"}, &status);
  ASSERT_EQ(status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + c.pattern);
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.pattern);
    args.push_back(dir / "big.txt");
    const long many = clitest::PeakMemoryKb(args, &status);
    EXPECT_EQ(status, 0);
    // Keeping the matches took 16 bytes each, about 100 MB here.
    EXPECT_LT(many, none + 24 * 1024) << "KiB with matches: " << many << ", without: " << none;
  }
}

// The lines for people: the line's number and the column of its first match count what the replacement
// reads as lines and characters; the text is shown decoded, with what does not decode escaped.
TEST(FindCommand, ShowsEachLineWithAMatchByNumberAndColumn) {
  struct Case {
    std::vector<std::string> options;
    std::string pattern;  // typed, UTF-8
    std::string stored;
    std::string lines;  // the output after "PATH:"
  };
  const Case cases[] = {
      // Every kind of line end ends a line, and the last line needs none.
      {{}, "b", "ab\r\nb\r\n", "1:2:ab\n2:1:b\n"},
      {{}, "b", "ab\nb\n", "1:2:ab\n2:1:b\n"},
      {{}, "b", "ab\rb\r\n\rxb", "1:2:ab\n2:1:b\n4:2:xb\n"},
      // Double-byte characters are one column each; a backslash that is a second byte is none.
      {{}, "b", "\x83\x5C\x95\x5C" "b", "1:3:ソ表b\n"},
      {{}, "\\", "\x83\x5C\\", "1:2:ソ\\\n"},
      // Two matches on one line give one line, with the first match's column.
      {{"--regex"}, "[0-9]+", "a1 b22\r\nc", "1:2:a1 b22\n"},
      // Bytes that do not decode and control characters are escaped; TAB is shown as it is.
      {{}, "z", "\x81\xAD\x1B[2J\tz\x80", "1:7:\\x81\\xAD\\x1B[2J\tz\\x80\n"},
      // A match across a line end is shown on its first line; an empty match at a line's end after its text.
      {{"--regex"}, "b\\r\\nc", "ab\ncd\nbc", "1:2:ab\n"},
      {{"--regex"}, "$", "ab\n", "1:3:ab\n"},
      {{}, "q", "ab\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + c.pattern + " in " + testing::PrintToString(c.stored));
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, c.stored);
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--", c.pattern, path});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (std::size_t pos = 0; pos < c.lines.size();) {
      const std::size_t end = c.lines.find('\n', pos) + 1;
      expected += path + ":" + c.lines.substr(pos, end - pos);
      pos = end;
    }
    EXPECT_EQ(r.out, expected);
  }
}

TEST(FindCommand, ColoursTheMatchesOnlyWhereAskedOrOnATerminal) {
  TempDir dir;
  const std::string path = dir / "f.txt";
  WriteFile(path, "x\x95\x5C" "ab\x95\x5C\n");
  const std::string plain = path + ":1:2:x表ab表\n";
  const std::string colored = "\x1b[35m" + path + "\x1b[0m:\x1b[32m1\x1b[0m:\x1b[32m2\x1b[0m:x\x1b[1;31m表\x1b[0mab" +
                              "\x1b[1;31m表\x1b[0m\n";
  cli::Console terminal;
  terminal.output_is_terminal = true;
  cli::Console refusing = terminal;
  refusing.color_refused = true;
  struct Case {
    std::vector<std::string> color;
    const cli::Console* console;
    const std::string* out;
  };
  const cli::Console none;
  const Case cases[] = {
      {{}, &none, &plain},       {{}, &terminal, &colored},
      {{}, &refusing, &plain},   {{"--color", "always"}, &none, &colored},
      {{"--color=always"}, &refusing, &colored}, {{"--color", "never"}, &terminal, &plain},
      {{"--color", "auto"}, &terminal, &colored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.color) + (c.console->output_is_terminal ? " terminal" : "") +
                 (c.console->color_refused ? " NO_COLOR" : ""));
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.color.begin(), c.color.end());
    args.insert(args.end(), {"表", path});
    const CliResult r = RunCli(args, *c.console);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, *c.out);
  }
}

TEST(FindCommand, NamesTheFilesWithMatches) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold control characters";
#endif
  TempDir dir;
  WriteFile(dir / "a.txt", "xyz");
  WriteFile(dir / "b.txt", "a\na");
  WriteFile(dir / "c\nd.txt", "a");
  for (const char* option : {"-l", "--files-with-matches"}) {
    const CliResult r = RunCli({"find", option, "a", dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "b.txt") + "\n" + batch::QuoteName(dir / "c\nd.txt") + "\n");
  }
  const CliResult nul = RunCli({"find", "-l", "-0", "a", dir.path()});
  EXPECT_EQ(nul.out, (dir / "b.txt") + std::string(1, '\0') + (dir / "c\nd.txt") + std::string(1, '\0'));
  // In lines for people, -0 puts a NUL after the name as it is, instead of the colon.
  const CliResult lines = RunCli({"find", "--null", "a", dir / "c\nd.txt"});
  EXPECT_EQ(lines.out, (dir / "c\nd.txt") + std::string(1, '\0') + "1:1:a\n");
}

// A file searched piece by piece numbers its lines on from piece to piece.
TEST(FindCommand, ALargeFileNumbersItsLinesAcrossPieces) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 1; text.size() < 2300000; ++i) {
    const bool hit = i % 9973 == 0;
    text += (hit ? "\x95\x5C" "needle " : "hay ") + std::to_string(i) + (i % 2 == 0 ? "\r\n" : "\n");
    if (hit) expected.push_back(std::to_string(i) + ":2:" + "表needle " + std::to_string(i));
  }
  TempDir dir;
  WriteFile(dir / "big.txt", text);
  for (const char* regex : {"", "--regex"}) {
    std::vector<std::string> args = {"find"};
    if (*regex != '\0') args.push_back(regex);
    args.insert(args.end(), {"needle", dir / "big.txt"});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string want;
    for (const std::string& line : expected) want += (dir / "big.txt") + ":" + line + "\n";
    EXPECT_EQ(r.out, want);
  }
}

}  // namespace
