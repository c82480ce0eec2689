// Splitting command lines into options and operands, and reading TIME values.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include "cli/messages.h"

namespace cli {
namespace {

// The second member tells whether the option takes a value.
constexpr OptionSpec kSpecs[] = {{"--regex", false}, {"--backup", true}, {"--ext", true}};

// Runs ParseArgs and returns the message of the EUsage it throws ("" when it throws none).
std::string UsageError(const std::vector<std::string>& args) {
  try {
    ParseArgs(args, kSpecs);
  } catch (const EUsage& e) {
    // The text is copied into the returned string before the exception object is destroyed.
    // Exceptions of other types pass through and fail the test.
    return e.what();
  }
  return "";
}

TEST(ParseArgs, OptionsEndAtTheFirstOperand) {
  // Both ways to give a value appear here: as the next argument ("--backup", "old") and after an
  // equals sign ("--ext=txt").
  const std::vector<std::string> args = {"--backup", "old",   "--regex", "--ext=txt",
                                         "abc",      "--yes", "-",       "-h"};
  const ParsedArgs parsed = ParseArgs(args, kSpecs);
  EXPECT_FALSE(parsed.help);
  EXPECT_TRUE(parsed.Has("--regex"));
  EXPECT_EQ(parsed.Value("--backup"), "old");
  EXPECT_EQ(parsed.Value("--ext"), "txt");
  // What follows the first operand is taken as it stands, also names a shell pattern made of files
  // called "--yes" or "-h", and also a name of a known option.
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"abc", "--yes", "-", "-h"}));
  const ParsedArgs late = ParseArgs(std::vector<std::string>{"x", "--regex", "--ext", "y"}, kSpecs);
  EXPECT_FALSE(late.Has("--regex"));
  EXPECT_FALSE(late.Value("--ext").has_value());
  EXPECT_EQ(late.operands, (std::vector<std::string>{"x", "--regex", "--ext", "y"}));
  // A lone dash is an operand, so it ends the options too.
  EXPECT_EQ(ParseArgs(std::vector<std::string>{"-", "--regex"}, kSpecs).operands,
            (std::vector<std::string>{"-", "--regex"}));
}

TEST(ParseArgs, DoubleDashMakesEverythingAfterItAnOperand) {
  const std::vector<std::string> args = {"--regex", "--", "--backup", "-x", "--help"};
  const ParsedArgs parsed = ParseArgs(args, kSpecs);
  EXPECT_FALSE(parsed.help);
  // The double dash itself is dropped. Without it, "-x" would be an unknown option and "--help"
  // would ask for help.
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"--backup", "-x", "--help"}));
  EXPECT_FALSE(parsed.Value("--backup").has_value());
}

TEST(ParseArgs, ValuesMayBeEmptyOrLookLikeOptions) {
  const std::vector<std::string> args = {"--backup", "--regex", "--ext="};
  const ParsedArgs parsed = ParseArgs(args, kSpecs);
  // An option that needs a value takes the next argument whatever it looks like, so "--regex" is
  // used up here and not set as an option.
  EXPECT_EQ(parsed.Value("--backup"), "--regex");
  EXPECT_FALSE(parsed.Has("--regex"));
  // An empty value after the equals sign is still a value, distinct from an option that was not
  // given.
  EXPECT_EQ(parsed.Value("--ext"), "");
}

TEST(ParseArgs, HelpWinsOverMistakesAroundIt) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus", "--help"}, {"-h"}, {"--backup", "a", "--backup", "b", "-h"}, {"--help", "--ext"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_TRUE(ParseArgs(args, kSpecs).help);
  }
}

TEST(ParseArgs, RejectsMalformedOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "不明なオプションです: --bogus"},
      {{"-x", "a"}, "不明なオプションです: -x"},
      {{"--bogus=1"}, "不明なオプションです: --bogus"},
      {{"--regex", "--ext"}, "オプション --ext には値が必要です"},
      {{"--regex=yes"}, "オプション --regex には値を指定できません"},
      {{"--ext", "a", "--ext=b"}, "オプション --ext が二度指定されています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(UsageError(c.args), c.message);
  }
}

TEST(ParseLocalTime, ReadsTheExactForm) {
  // 29 February exists in 2024, a leap year; the same day in 2023 is refused in the next test.
  const platform::LocalDateTime t = ParseLocalTime("2024-02-29 23:05:09");
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 9);
  EXPECT_EQ(t.millisecond, 0);
}

TEST(ParseLocalTime, RejectsOtherFormsAndImpossibleMoments) {
  // Some texts, such as "2024-03-01 -1:00:00", have the right length of 19 characters and fail
  // only on a character that is no digit. The last one has the right form and a real calendar
  // date, but its year is refused.
  for (const char* text :
       {"", "2024-03-01", "2024-03-01T12:00:00", "2024-3-01 12:00:00", "2024-03-01 12:00:0",
        "2024-03-01  12:00:00", "2024-03-01 12:00:00 ", "2024-03-01 1a:00:00", "2024-03-01 -1:00:00",
        "2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-00-10 00:00:00", "2024-04-31 00:00:00",
        "2024-03-01 24:00:00", "2024-03-01 12:60:00", "2024-03-01 12:00:60", "1000-01-01 00:00:00"}) {
    SCOPED_TRACE(text);
    try {
      ParseLocalTime(text);
      // ADD_FAILURE does not leave the test, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const EUsage& e) {
      EXPECT_EQ(e.what(), Format(msg::kBadTime, {text}));
    }
  }
}

TEST(Format, FillsPlaceholdersInTurn) {
  EXPECT_EQ(Format("%s と %s", {"a", "b"}), "a と b");
  // A placeholder without a value stays as it is, and a surplus value is ignored.
  EXPECT_EQ(Format("%s/%s", {"1"}), "1/%s");
  EXPECT_EQ(Format("none", {"a"}), "none");
  // Inserted text is not searched again, so a path or argument that contains "%s" comes out
  // unchanged.
  EXPECT_EQ(Format("%s", {"%s"}), "%s");
}

TEST(TrimBlanks, RemovesBytesBelow33OnlyAtTheEnds) {
  EXPECT_EQ(TrimBlanks(" \t bak \r\n"), "bak");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("a b"), "a b");
  // In UTF-8 this space is the bytes E3 80 80, all above 32 when read as unsigned.
  EXPECT_EQ(TrimBlanks("\xE3\x80\x80"), "\xE3\x80\x80");  // a full-width space stays
}

}  // namespace
}  // namespace cli
