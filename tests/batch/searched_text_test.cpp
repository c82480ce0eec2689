// The count of a file's matches without a walk over them: the same files searched the same way, the same
// number as the walk that hands each match out.
#include "batch/searched_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "batch/piece_reader.h"
#include "platform/file.h"
#include "regex/regex.h"
#include "tests/support/temp_dir.h"

namespace batch {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// A visitor that only counts what it is handed.
class Counter : public MatchVisitor {
 public:
  void Piece(const SearchedPiece&) override { ++pieces; }
  void Match(std::size_t, std::size_t) override { ++matches; }
  void MatchWithGroups(const regex::TREGroupSpans&) override { ++matches; }
  std::int64_t pieces = 0;
  std::int64_t matches = 0;
};

// Returns text repeated until it is at least size bytes long.
std::string Repeated(const std::string& text, std::size_t size) {
  std::string out;
  while (out.size() < size) out += text;
  return out;
}

constexpr std::size_t kLarge = kPiecewiseBytes + kPieceBytes / 2;  // by pieces where the pattern allows
const std::string kChikan = "\x92\x75\x8A\xB7";                    // 置換 in code page 932

TEST(CountFileMatches, CountsWhatTheWalkHandsOut) {
  struct Case {
    const char* name;
    std::string text;
    std::string pattern;
    bool regexp;
    bool utf8_through_cp932;
    bool by_pieces;                       // how the file is expected to be read
    WalkEnd end;                          // how both are expected to end
    std::optional<std::int64_t> matches;  // the count, where it is plain to see
    bool groups = false;
  };
  const std::string digits = "a1b22c333 \x93\xFA\x96\x7B 4444\r\n";            // 4 runs; 日本 between them
  const std::string utf8_line = "\xE7\xBD\xAE\xE6\x8F\x9B 12 \xE3\x80\x82\n";  // 置換 12 。
  const Case cases[] = {
      {"many matches", Repeated(digits, 600'000), "[0-9]+", true, false, false, WalkEnd::kSearched,
       std::nullopt},
      {"many matches, large", Repeated(digits, kLarge), "[0-9]+", true, false, true, WalkEnd::kSearched,
       std::nullopt},
      // Lines of 7 bytes against pieces of 2^20: matches sit on both sides of every cut.
      {"CR LF, large", Repeated("12345\r\n", kLarge), "[0-9]+", true, false, true, WalkEnd::kSearched,
       static_cast<std::int64_t>(Repeated("12345\r\n", kLarge).size() / 7)},
      {"LF, large", Repeated("12345\n", kLarge), "[0-9]+", true, false, true, WalkEnd::kSearched,
       static_cast<std::int64_t>(Repeated("12345\n", kLarge).size() / 6)},
      {"lone CR and mixed ends, large", Repeated("the fox 1\r22\n jumps 333\r\n the dog 4444\r", kLarge),
       "[0-9]+$", true, false, true, WalkEnd::kSearched, std::nullopt},
      // The search from within a piece's last line finds the empty match at the next line head, at the very
      // end of the piece: it belongs to the next piece.
      {"empty matches, large", Repeated("the quick brown fox 1\r\n2 jumps\r\n", kLarge), "^[0-9]*", true,
       false, true, WalkEnd::kSearched, std::nullopt},
      {"CR LF, small", "1 2\r\n3\r\n", "[0-9]", true, false, false, WalkEnd::kSearched, 3},
      {"LF joined to CR LF", "1\n2\n3", "[0-9]\r\n", true, false, false, WalkEnd::kSearched, 3},
      // A match can span a line end: the file is read whole, however large.
      {"across line ends, large", Repeated("ab 1\r\n2 cd\n", kLarge), "1\r\n2", true, false, false,
       WalkEnd::kSearched, static_cast<std::int64_t>(Repeated("ab 1\r\n2 cd\n", kLarge).size() / 11)},
      {"plain, large", Repeated("abab x\r\n", kLarge), "ab", false, false, true, WalkEnd::kSearched,
       static_cast<std::int64_t>(Repeated("abab x\r\n", kLarge).size() / 8 * 2)},
      {"plain never on a second byte", "\x83\x41\x41\r\n", "A", false, false, false, WalkEnd::kSearched, 1},
      {"groups", Repeated(digits, 100'000), "([0-9])([0-9])", true, false, false, WalkEnd::kSearched,
       std::nullopt, true},
      {"only in the last piece", Repeated("abc\r\n", kLarge) + "9\r\n", "[0-9]", true, false, true,
       WalkEnd::kSearched, 1},
      {"none, large", Repeated("abc\r\n", kLarge), "[0-9]", true, false, true, WalkEnd::kSearched, 0},
      {"UTF-8 through code page 932", Repeated(utf8_line, 200'000), kChikan, true, true, false,
       WalkEnd::kSearched, static_cast<std::int64_t>(Repeated(utf8_line, 200'000).size() / utf8_line.size())},
      {"UTF-8 through code page 932, large", "\xEF\xBB\xBF" + Repeated(utf8_line, kLarge),
       kChikan + " [0-9]+", true, true, true, WalkEnd::kSearched,
       static_cast<std::int64_t>(Repeated(utf8_line, kLarge).size() / utf8_line.size())},
      {"UTF-8 left alone", Repeated(utf8_line, kLarge), "[0-9]+", true, false, true, WalkEnd::kNotShiftJis,
       std::nullopt},
      {"UTF-8 that code page 932 cannot hold", Repeated(utf8_line, kLarge) + "\xF0\x9F\x98\x80\n", "[0-9]+",
       true, true, true, WalkEnd::kNotCp932, std::nullopt},
      {"zero byte, large", Repeated("12\r\n", kLarge) + std::string(1, '\0'), "[0-9]+", true, false, true,
       WalkEnd::kHasZeroByte, std::nullopt},
      {"zero byte, small", std::string("12\r\n\0", 5), "[0-9]+", true, false, false, WalkEnd::kHasZeroByte,
       std::nullopt},
  };
  TempDir dir;
  const std::string path = dir / "t.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    regex::TAWKStr awk;
    if (c.regexp) {
      awk.SetUseGroups(c.groups);
      awk.SetRegExp(c.pattern);
    }
    const TextSearch search{awk, c.regexp ? std::string_view() : std::string_view(c.pattern)};
    const bool by_pieces =
        GoesByPieces(static_cast<std::int64_t>(c.text.size()), MatchesStayInLines(c.regexp, c.pattern, awk));
    ASSERT_EQ(by_pieces, c.by_pieces);
    // The walk as find counted the matches before.
    platform::File file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
    Counter walked;
    const WalkEnd end = WalkMatches(file, search, by_pieces, false, c.utf8_through_cp932, walked);
    ASSERT_EQ(end, c.end);
    if (end == WalkEnd::kSearched) {
      if (c.by_pieces) {
        EXPECT_GT(walked.pieces, 1);
      }
      EXPECT_EQ(walked.matches, c.matches.value_or(walked.matches));
    }
    for (const CountUpTo up_to : {CountUpTo::kAll, CountUpTo::kFirst}) {
      platform::File counted_file = platform::File::OpenRead(path, platform::ShareMode::kShareRead);
      regex::MatchCount count = -1;
      EXPECT_EQ(CountFileMatches(counted_file, search, by_pieces, c.utf8_through_cp932, up_to, count), end);
      if (end != WalkEnd::kSearched) continue;
      if (up_to == CountUpTo::kAll) {
        EXPECT_EQ(count, walked.matches);
      } else {
        EXPECT_EQ(count > 0, walked.matches > 0);
      }
    }
  }
}

TEST(CountMatches, AgreesWithForEachMatchOnOnePiece) {
  regex::TAWKStr awk;
  awk.SetRegExp("[0-9]*");
  const TextSearch search{awk, {}};
  // A piece that more text follows leaves its closing empty match to the next piece.
  for (const bool more_follows : {false, true}) {
    SCOPED_TRACE(more_follows);
    const std::string text = "a12\r\nb\r\n";
    regex::MatchCount each = 0;
    ForEachMatch(search, text, more_follows, [&each](std::size_t, std::size_t) { ++each; });
    EXPECT_EQ(CountMatches(search, text, more_follows), each);
  }
}

}  // namespace
}  // namespace batch
