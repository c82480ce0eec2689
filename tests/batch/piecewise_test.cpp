// Replacement piece by piece: cutting a text at safe line ends and replacing each piece gives exactly the
// new text that the whole-text replacement gives, for patterns that cannot match a line end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "batch/line_text.h"
#include "batch/operations.h"
#include "batch/piece_reader.h"
#include "platform/file.h"
#include "regex/regex.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(SafeCutLength, CutsOnlyAfterALineEndThatStandsAlone) {
  struct Case {
    std::string text;
    std::size_t cut;
  };
  const Case cases[] = {
      {"", 0},
      {"\n", 0},             // a cut must leave something after it
      {"ab\r\ncd", 4},       // after CR LF
      {"ab\ncd", 3},         // after a lone LF
      {"a\r\nb\r\nc", 6},    // the last one
      {"a\r\nb\r\n", 3},     // not at the very end
      {"\x95\x5C\r\nx", 4},  // a trail byte 0x5C before the line end is no lead byte
      {"\x81\x81\r\nx", 0},  // 0x81 may be a lead byte that takes the CR: no cut
      {"a\n\x88\r\nx", 2},   // the earlier line end then
      {"\x83\nx", 0},        // a lead byte before a lone LF
      {"\r\nx", 2},          // a line end at the start
      {"abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(SafeCutLength(c.text), c.cut);
  }
}

TEST(LineEndCutLength, CutsAfterTheLastLineEndWhateverPrecedesIt) {
  struct Case {
    std::string text;
    std::size_t cut;
  };
  const Case cases[] = {
      {"", 0}, {"\n", 0}, {"ab\ncd", 3}, {"a\r\nb\r\n", 3},
      {"\xE3\x80\x82\r\nx", 5},  // 。 in UTF-8 ends in 0x82, a lead byte's value
      {"a\rb", 0},                 // a lone CR may be followed by its LF in the next piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(LineEndCutLength(c.text), c.cut);
  }
}

// A random text of tokens chosen to meet at the cuts: line ends of all kinds, double-byte characters
// (trail byte 0x5C, trail bytes that are lead-byte values), a lead byte before a line end, letters.
std::string RandomText(std::mt19937& rng, std::size_t tokens) {
  static const char* const kTokens[] = {
      "a",    "b",    "x",  "error", "\x92\x75\x8A\xB7", "\x95\x5C", "\x81\x81", "\xB1",    " ",
      "\r\n", "\r\n", "\n", "\r",    "\x83\r\n",         "\x81\n",   "12",       "\r\n\r\n"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  std::string text;
  for (std::size_t i = 0; i < tokens; ++i) text += kTokens[pick(rng)];
  return text;
}

// Replaces in text piece by piece as the replacement of a large file does, reading it from a file in
// pieces of piece_bytes; returns the new text and sets count.
std::string ReplaceByPieces(regex::TAWKStr& awk, const std::string& templ, const std::string& text,
                            std::size_t piece_bytes, regex::MatchCount& count) {
  TempDir dir;
  WriteFile(dir / "t.txt", text);
  platform::File file = platform::File::OpenRead(dir / "t.txt", platform::ShareMode::kShareRead);
  std::string out;
  CrLfJoiner joiner([&out](std::string_view piece) { out.append(piece); });
  const auto feed = [&joiner](std::string_view piece) { joiner.Feed(piece); };
  PieceReader reader(file, piece_bytes);
  std::string joined;
  count = 0;
  for (bool last = false; !last;) {
    std::string_view raw;
    const PieceEnd end = reader.Next(raw);
    EXPECT_NE(end, PieceEnd::kZeroByte);
    last = end != PieceEnd::kMore;
    JoinCrLfInto(raw, joined);
    const regex::MatchCount found = awk.ReplaceAllTo(templ, joined, feed, !last);
    if (found == 0) joiner.Feed(joined);
    count += found;
  }
  joiner.Finish();
  return out;
}

TEST(Piecewise, GivesTheWholeTextResultWhereverTheTextIsCut) {
  const char* const patterns[] = {"a",      "x*",   "^",        "$",          "^$",      "a$",
                                  "^a",     "b*$",  ".",        ".*",         "(a|x)*",  "ab?",
                                  "[0-9]+", "^.*$", "\x95\x5C", "\x81\x81|b", "error|x", "[^\r\n]*"};
  std::mt19937 rng(932);
  for (const char* pattern : patterns) {
    regex::TAWKStr awk;
    awk.SetRegExp(pattern);
    if (awk.CanMatchLineBreak()) continue;
    SCOPED_TRACE(pattern);
    for (int round = 0; round < 12; ++round) {
      const std::string text = RandomText(rng, 40 + static_cast<std::size_t>(round) * 25);
      std::string expected = JoinCrLf(text);
      const regex::MatchCount expected_count = awk.ReplaceAll("<&>", expected);
      // The replaced text is joined once more, as the replacement of a file does.
      expected = JoinCrLf(expected);
      for (const std::size_t piece_bytes : {1, 3, 7, 16, 64}) {
        SCOPED_TRACE(testing::PrintToString(text) + " in pieces of " + std::to_string(piece_bytes));
        regex::MatchCount count = 0;
        EXPECT_EQ(ReplaceByPieces(awk, "<&>", text, piece_bytes, count), expected);
        EXPECT_EQ(count, expected_count);
      }
    }
  }
}

TEST(Piecewise, OnlyPatternsThatCannotMatchALineEndGoByPieces) {
  struct Case {
    const char* pattern;
    bool crosses;
  };
  const Case cases[] = {{"abc", false},  {"^a.*b$", false}, {"[0-9]+", false},
                        {"\\n", true},   {"a\\r?", true},   {"[\\x0a-\\x0d]", true},
                        {"[^a]", false}, {".*", false},     {"a|\\x0d", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    regex::TAWKStr awk;
    awk.SetRegExp(c.pattern);
    EXPECT_EQ(awk.CanMatchLineBreak(), c.crosses);
  }
}

// A file large enough to be replaced piece by piece, with a few long lines, lines of every ending and no
// final line end; the result must be the one of the whole-text replacement, byte for byte.
TEST(Piecewise, ALargeFileGetsExactlyTheWholeTextResult) {
  std::mt19937 rng(5);
  std::string text = RandomText(rng, 700000);
  text.insert(text.size() / 3, std::string(1500000, 'a'));  // longer than a piece: the piece grows
  text += "tail without a line end a";
  ASSERT_GT(text.size(), 2 * kPieceBytes);
  struct Case {
    const char* pattern;
    bool use_regexp;
  };
  const Case cases[] = {{"a+", true}, {"^x|b$", true}, {"\x95\x5C", false}, {"error", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TempDir dir;
    const std::string path = dir / "big.txt";
    WriteFile(path, text);
    regex::TAWKStr awk;
    std::string expected = JoinCrLf(text);
    regex::MatchCount expected_count = 0;
    if (c.use_regexp) {
      awk.SetRegExp(c.pattern);
      expected_count = awk.ReplaceAll("[&]", expected);
    } else {
      expected = ReplacePlain(expected, c.pattern, "[&]", expected_count);
    }
    expected = JoinCrLf(expected);
    FileList list{path};
    ReplaceOptions options;
    options.search = c.pattern;
    options.replacement = "[&]";
    options.use_regexp = c.use_regexp;
    options.backup = true;
    const ReplaceReport report = ReplaceText(list, options, awk);
    ASSERT_EQ(report.counts.size(), 1u);
    EXPECT_EQ(report.counts[0].second, expected_count);
    EXPECT_TRUE(ReadFile(path) == expected);
    EXPECT_TRUE(ReadFile(path + "." + options.backup_ext) == text);
  }
}

TEST(Piecewise, ALargeFileWithAZeroByteIsLeftAsItWas) {
  std::string text(3 * kPieceBytes, 'a');
  for (std::size_t i = 100; i < text.size(); i += 100) text[i] = '\n';
  text[text.size() - 10] = '\0';
  for (const bool backup : {false, true}) {
    TempDir dir;
    const std::string path = dir / "big.txt";
    WriteFile(path, text);
    FileList list{path};
    ReplaceOptions options;
    options.search = "q";
    options.replacement = "b";
    options.backup = backup;
    regex::TAWKStr awk;
    const ReplaceReport report = ReplaceText(list, options, awk);
    EXPECT_FALSE(report.all_done);
    EXPECT_TRUE(ReadFile(path) == text);
    EXPECT_NE(access((path + "." + options.backup_ext).c_str(), F_OK), 0);
  }
}

TEST(Piecewise, ALargeUtf8FileIsLeftAsItWas) {
  // The first non-ASCII character stands near the end, far beyond the first piece.
  std::string text(3 * kPieceBytes, 'a');
  for (std::size_t i = 100; i < text.size(); i += 100) text[i] = '\n';
  text.replace(text.size() - 10, 3, "\xE8\xA1\xA8");
  for (const std::string& head : {std::string(), std::string("\xEF\xBB\xBF")}) {
    for (const bool backup : {false, true}) {
      TempDir dir;
      const std::string path = dir / "big.txt";
      WriteFile(path, head + text);
      FileList list{path};
      ReplaceOptions options;
      options.search = "a";
      options.replacement = "b";
      options.backup = backup;
      regex::TAWKStr awk;
      const ReplaceReport report = ReplaceText(list, options, awk);
      EXPECT_FALSE(report.all_done);
      EXPECT_FALSE(report.failed);
      EXPECT_TRUE(report.counts.empty());
      EXPECT_TRUE(ReadFile(path) == head + text);
      EXPECT_NE(access((path + "." + options.backup_ext).c_str(), F_OK), 0);
    }
  }
}

}  // namespace
}  // namespace batch
