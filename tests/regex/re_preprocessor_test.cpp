// Dictionary widening of literal characters, the fuzzy-character dictionary and its comma-text lines.
#include "regex/re_preprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "regex/messages.h"
#include "regex/re_fuzzy_dic.h"
#include "regex/re_parser.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::Sjis;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Runs the preprocessor on a code page 932 pattern with the given passes and FuzzyCharDic attached.
std::string Preprocess(std::string_view pattern, bool fuzzy = true, bool synonym = false) {
  TREPreProcessor pre("");
  // The list holds pointers. FuzzyCharDic() returns the same object on every call, so the pointer
  // remains good for the life of the preprocessor.
  pre.FuzzyCharDicList().push_back(&FuzzyCharDic());
  pre.SetUseFuzzyCharDic(fuzzy);
  pre.SetUseSynonymDic(synonym);
  pre.SetRegExpStr(pattern);
  // Scanner errors are thrown from here and pass through this helper to the caller.
  pre.Run();
  return pre.ProcessedRegExpStr();
}

TEST(TREPreProcessor, WidensLiteralCharactersWithTheFuzzyDictionary) {
  struct Case {
    std::string pattern;    // UTF-8
    std::string processed;  // UTF-8
  };
  // Each match is replaced by a group in parentheses, so an operator after it applies to all the
  // alternatives: "a*" becomes "(Ａ|ａ|A|a)*". Entries that are operators are escaped again on
  // output, as in "(｡|\\.|。|．)". Text without an entry, and whole classes, are copied as written.
  // A group's duplicates are kept, which is why "ス゛" appears twice in its result.
  const Case cases[] = {
      {"abc", "(Ａ|ａ|A|a)(Ｂ|ｂ|B|b)(Ｃ|ｃ|C|c)"},
      {"a*", "(Ａ|ａ|A|a)*"},
      {"a|b", "(Ａ|ａ|A|a)|(Ｂ|ｂ|B|b)"},
      {"(a)", "((Ａ|ａ|A|a))"},
      {"ｶﾞ", "(が|ガ|ｶﾞ|か゛|カ゛)"},  // a voiced kana with its mark is one unit
      {"か゛", "(が|ガ|ｶﾞ|か゛|カ゛)"},
      {"ス゛", "(ず|ズ|ｽﾞ|ス゛|ス゛|づ|ヅ|ﾂﾞ|つ゛|ツ゛)"},
      {"ー", "(ー|～|ｰ|)"},  // the empty entry makes the mark optional
      {"-", "(-|ー|－|～|ｰ)"},
      {"\\.", "(｡|\\.|。|．)"},
      {"\\\\", "(\\\\|￥)"},
      {"\\(", "(\\(|（)"},
      {"\"", "(\"|”)"},
      {"，", "(,|､|、|，)"},
      {"1", "(1|１|一|①|Ⅰ|壱)"},
      {" ", "(　| )"},
      {"[ab]", "[ab]"},
      {"[^ab]", "[^ab]"},
      {"[a-z]*", "[a-z]*"},
      {"x[a]y", "(Ｘ|ｘ|X|x)[a](Ｙ|ｙ|Y|y)"},
      {"^.$", "^.$"},
      {"漢", "漢"},
      {"\\x41", "(Ａ|ａ|A|a)"},  // escapes match by their code
      {"\\x82a0", "(あ|ア|ｱ|ぁ|ァ|ｧ)"},
      {"\\b", "\\b"},
      {"うぁ", "(う|ウ|ｳ|ぅ|ゥ|ｩ)(あ|ア|ｱ|ぁ|ァ|ｧ)"},
      {"ヴァ", "(ば|バ|ﾊﾞ|は゛|ハ゛|ヴァ|う゛ぁ|ウ゛ァ|ｳﾞｧ)"},
      {"ヴェ", "(ぶ|ブ|ﾌﾞ|ふ゛|フ゛|ヴ|ウ゛|う゛|ｳﾞ)(え|エ|ｴ|ぇ|ェ|ｪ)"},  // an earlier group takes "ヴ"
      {"゛", "(ﾞ|゛)"},
      {"ｶ*ﾞ", "(か|カ|ｶ)*(ﾞ|゛)"},  // a match never reaches across an operator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The tables are UTF-8 while the preprocessor works on code page 932 bytes, so both sides are
    // converted before comparing.
    EXPECT_EQ(Preprocess(Sjis(c.pattern)), Sjis(c.processed));
  }
}

TEST(TREPreProcessor, PassesThatAreOffLeaveThePatternAlone) {
  const std::string pattern = Sjis("aｶﾞ[b]");
  EXPECT_EQ(Preprocess(pattern, false, false), pattern);
  EXPECT_EQ(Preprocess(pattern, false, true), pattern);  // the synonym pass has no dictionary
  // The same pattern raises an error as soon as either pass is on. With both off, Run hands the
  // text through unread.
  EXPECT_EQ(Preprocess("[a", false, false), "[a");       // not even scanned

  TREPreProcessor unattached("abc");
  unattached.SetUseFuzzyCharDic(true);
  unattached.Run();
  EXPECT_EQ(unattached.ProcessedRegExpStr(), "abc");
}

TEST(TREPreProcessor, ScannerErrorsComeOutOfRun) {
  struct Case {
    std::string pattern;
    bool fuzzy;
    bool synonym;
    std::string error;
  };
  // Either pass scans the pattern, so "[a" fails even with the synonym pass alone, which has no
  // dictionary. "(a" consists of valid tokens and gets through; TREParser is what reports its
  // missing parenthesis.
  const Case cases[] = {
      {"[a", true, false, SyntaxError(kNeedRightBracket, 3)},
      {"[a", false, true, SyntaxError(kNeedRightBracket, 3)},
      {"ab\\", true, false, SyntaxError(kCharAfterBackslash, 4)},
      {"a[z-a]", true, true, SyntaxError(kBadCharRange, 6)},
      {"(a", true, false, "no error"},  // grammar is the parser's business
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(SyntaxErrorOf([&] { Preprocess(c.pattern, c.fuzzy, c.synonym); }), c.error);
  }
}

TEST(TREPreProcessor, TokenRecordsCoverThePatternWithoutGaps) {
  const std::string pattern = "a[b-c]\\.\x83\x41|";
  TREPreProcessor pre(pattern);
  // No dictionary is attached; the pass is switched on because the pattern is not scanned without
  // one.
  pre.SetUseFuzzyCharDic(true);
  pre.Run();
  struct Expected {
    TRETokenKind token;
    TREChar code;
    int start;
    int end;
  };
  // Positions are 1-based and the end is exclusive. The escaped dot covers two bytes, 7 up to 9,
  // but its code is that of the dot alone; the double-byte character covers 9 up to 11.
  const std::vector<Expected> expected = {
      {tk_Char, 'a', 1, 2}, {tk_ClassOpen, '[', 2, 3}, {tk_Range, 'b', 3, 6}, {tk_ClassClose, ']', 6, 7},
      {tk_Char, '.', 7, 9}, {tk_Char, 0x8341, 9, 11},  {tk_Bar, '|', 11, 12}, {tk_End, 0, 0, 0},
  };
  const std::vector<TRETokenRec>& records = pre.TokenList();
  ASSERT_EQ(records.size(), expected.size());
  std::string joined;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].Token, expected[i].token);
    EXPECT_EQ(records[i].Char, expected[i].code);
    EXPECT_EQ(records[i].StartPos, expected[i].start);
    EXPECT_EQ(records[i].EndPos, expected[i].end);
    // The end record has position 0, and 0 - 1 would become a huge offset on which substr throws.
    if (records[i].Token != tk_End)
      joined += pattern.substr(records[i].StartPos - 1, records[i].EndPos - records[i].StartPos);
  }
  EXPECT_EQ(joined, pattern);
  // For a range, Char holds the lower end and RangeEnd the upper one.
  EXPECT_EQ(records[2].RangeEnd, 'c');
}

TEST(TREPreProcessor, StartsAfreshOnEveryPattern) {
  TREPreProcessor pre("[a");
  pre.FuzzyCharDicList().push_back(&FuzzyCharDic());
  pre.SetUseFuzzyCharDic(true);
  pre.SetUseSynonymDic(true);  // its output feeds the fuzzy pass
  // The failed run must leave no tokens or output behind, because the same object is used again
  // below.
  EXPECT_THROW(pre.Run(), ERegExpParser);
  pre.SetRegExpStr("ab");
  pre.Run();
  EXPECT_EQ(pre.ProcessedRegExpStr(), Sjis("(Ａ|ａ|A|a)(Ｂ|ｂ|B|b)"));
  pre.SetRegExpStr("c");
  pre.Run();
  EXPECT_EQ(pre.ProcessedRegExpStr(), Sjis("(Ｃ|ｃ|C|c)"));
  // The records describe the pattern as given, here "c" and the end. The widened text would have
  // ten tokens.
  EXPECT_EQ(pre.TokenList().size(), 2u);
}

TEST(TREPreProcessor, EveryDictionaryEntryWidensIntoAPatternThatParses) {
  TREPreProcessor pre("");
  pre.FuzzyCharDicList().push_back(&FuzzyCharDic());
  pre.SetUseFuzzyCharDic(true);
  for (const TREDicGroup& group : FuzzyCharDic()) {
    for (const std::string& entry : group) {
      // The dictionary does contain an empty entry. It would give an empty pattern, and front()
      // must not be called on an empty string.
      if (entry.empty()) continue;
      SCOPED_TRACE(testing::PrintToString(entry));
      // Entries such as a backslash or a parenthesis must be quoted, or they would be read as
      // syntax instead of as characters to widen.
      pre.SetRegExpStr(QuoteMetaChars(entry));
      pre.Run();
      const std::string processed = pre.ProcessedRegExpStr();
      EXPECT_EQ(processed.front(), '(');
      TREParser parser(processed);
      EXPECT_NO_THROW(parser.Run());
    }
  }
}

TEST(FuzzyCharDic, HoldsTheFixedGroups) {
  const TREDictionary& dic = FuzzyCharDic();
  EXPECT_EQ(&dic, &FuzzyCharDic());  // built once
  ASSERT_EQ(dic.size(), 145u);
  std::size_t entries = 0;
  std::size_t largest = 0;
  for (const TREDicGroup& group : dic) {
    entries += group.size();
    largest = std::max(largest, group.size());
    for (const std::string& entry : group) {
      int index = 1;
      // GetChar moves index forward itself and returns 0 at the end, so the loop reads each entry
      // character by character and stops at once on an empty one.
      EXPECT_NO_THROW(while (GetChar(entry, index) != 0){}) << testing::PrintToString(entry);
    }
  }
  EXPECT_EQ(entries, 571u);
  EXPECT_EQ(largest, 10u);

  struct Case {
    int line;  // 1-based
    TREDicGroup entries;
  };
  // The entries are given as raw code page 932 bytes, which also pins the choice between
  // similar-looking characters. Group 49 ends in an empty entry, and group 81 has the ten entries
  // expected as the largest size above.
  const Case cases[] = {
      {1, {"\x82\x60", "\x82\x81", "A", "a"}},
      {28, {"1", "\x82\x50", "\x88\xEA", "\x87\x40", "\x87\x54", "\x88\xEB"}},  // ① 87 40, Ⅰ 87 54
      {36, {"9", "\x82\x58", "\x8B\xE3", "\x87\x48", "\x87\x5C"}},              // ⑨ 87 48, Ⅸ 87 5C
      {37, {"\x81\x40", " "}},
      {39, {"\"", "\x81\x68"}},
      {49, {"\x81\x5B", "\x81\x60", "\xB0", ""}},               // ～ is 81 60
      {50, {"-", "\x81\x5B", "\x81\x7C", "\x81\x60", "\xB0"}},  // － is 81 7C
      {61, {"\\", "\x81\x8F"}},
      {69, {",", "\xA4", "\x81\x41", "\x81\x43"}},
      {81,
       {"\x82\xB8", "\x83\x59", "\xBD\xDE", "\x83\x58\x81\x4A", "\x83\x58\x81\x4A", "\x82\xC3", "\x83\x64",
        "\xC2\xDE", "\x82\xC2\x81\x4A", "\x83\x63\x81\x4A"}},
      {145, {"\xDF", "\x81\x4B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(dic[static_cast<std::size_t>(c.line - 1)], c.entries);
  }
}

TEST(SplitCommaText, SplitsQuotesBlanksAndTrailingCommas) {
  struct Case {
    std::string line;
    TREDicGroup entries;
  };
  // Blanks around a comma add no entries, but two commas in a row, or one at the end, give an
  // empty entry, while an empty line gives none. Inside quotes a doubled quote stands for one, so
  // four quotes yield a single quote character. A trail byte stays with its lead byte.
  const Case cases[] = {
      {"a,b", {"a", "b"}},
      {"a b", {"a", "b"}},  // a blank separates like a comma
      {"  a , b  ", {"a", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"\"\"\",x", {"\"", "x"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a,", {"a", ""}},
      {"a,,b", {"a", "", "b"}},
      {"\"\x81\x40\",\" \"", {"\x81\x40", " "}},
      {"\x83\x5C,\x83\x7C", {"\x83\x5C", "\x83\x7C"}},  // trail bytes 0x5C and 0x7C
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    EXPECT_EQ(SplitCommaText(c.line), c.entries);
  }
}

}  // namespace
}  // namespace regex
