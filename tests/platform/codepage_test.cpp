// UTF-8 to code page 932 for typed text (canonical codes, refusals) and back for display.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <optional>

namespace platform {
namespace {

TEST(Utf8ToCp932, GivesTheCanonicalCodes) {
  struct Case {
    const char* utf8;
    std::string cp932;
  };
  const Case cases[] = {
      {"abc\\~", "abc\\~"},         {"", ""}, {"\xEF\xBD\xB1", "\xB1"},  // ｱ half-width katakana
      {"\xE3\x81\x82", "\x82\xA0"},                                      // あ
      {"\xE3\x82\xBD", "\x83\x5C"},  // ソ, whose second byte is a backslash
      {"\xEF\xBD\x9E", "\x81\x60"},  // ～ U+FF5E
      {"\xE3\x80\x9C", "\x81\x60"},  // 〜 U+301C, the wave dash input methods type
      {"\xEF\xBC\x8D", "\x81\x7C"},  // － U+FF0D
      {"\xE2\x88\x92", "\x81\x7C"},  // − U+2212 minus sign
      {"\xE2\x80\x94", "\x81\x5C"},  // — U+2014
      {"\xE2\x80\x96", "\x81\x61"},  // ‖ U+2016
      {"\xE2\x91\xA0", "\x87\x40"},  // ① (NEC row 13)
      {"\xE2\x85\xA0", "\x87\x54"},  // Ⅰ: NEC row 13, not the IBM copy FA 4A
      {"\xE2\x85\xB0", "\xFA\x40"},  // ⅰ: IBM extension, not the NEC-selected copy EE EF
      {"\xEF\xBF\xA2", "\x81\xCA"},  // ￢: JIS row 2, not 87 9A's neighbours or EE F9
      {"\xE2\x88\xB5", "\x81\xE6"},  // ∵: JIS row 2, not 87 9A or FA 5B
      {"\xE2\x89\x92", "\x81\xE0"},  // ≒: JIS row 2, not 87 90
      {"\xE7\xBA\x8A", "\xFA\x5C"},  // 纊: IBM extension, not ED 40
      {"\xEF\xBF\xA5", "\x81\x8F"},  // ￥ full-width yen
      {"\xC2\xA5", "\x5C"},          // ¥ U+00A5 becomes the single byte 5C
      {"\xEE\x80\x80", "\xF0\x40"},  // U+E000, the first user-defined character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
  }
  EXPECT_EQ(Utf8ToCp932(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Utf8ToCp932, MapsTheLookAlikesOfInputMethodsAlikeOnEverySystem) {
  // The C library maps these, Windows' table refuses them; the program gives both systems the same codes.
  const std::pair<const char*, std::string> cases[] = {
      {"\xC2\xA2", "\x81\x91"},  {"\xC2\xA3", "\x81\x92"},      {"\xC2\xA5", "\x5C"},
      {"\xC2\xAC", "\x81\xCA"},  {"\xE2\x80\x94", "\x81\x5C"}, {"\xE2\x80\x96", "\x81\x61"},
      {"\xE2\x80\xBE", "\x7E"},  {"\xE2\x88\x92", "\x81\x7C"}, {"\xE3\x80\x9C", "\x81\x60"},
  };
  for (const auto& [utf8, cp932] : cases) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(Utf8ToCp932(utf8), cp932);
    // Between other text, which the system's converter takes on either side.
    EXPECT_EQ(Utf8ToCp932(std::string("\xE3\x81\x82") + utf8 + "x"), "\x82\xA0" + cp932 + "x");
  }
  // Shown again, the codes give the characters of the code page's own table.
  EXPECT_EQ(Cp932ToUtf8("\x81\x60\x81\x7C\x81\x5C\x81\x61"),
            "\xEF\xBD\x9E\xEF\xBC\x8D\xE2\x80\x95\xE2\x88\xA5");
}

TEST(Utf8ToCp932, NamesTheCharacterOrByteItCannotTake) {
  struct Case {
    std::string utf8;
    const char* message;
  };
  const Case cases[] = {
      {"price \xE2\x82\xAC", "文字 「\xE2\x82\xAC」(U+20AC) はシフトJIS（コードページ 932）で表せません"},
      {"\xF0\x9F\x98\x80", "文字 「\xF0\x9F\x98\x80」(U+1F600) はシフトJIS（コードページ 932）で表せません"},
      {"a\xC2\xA6", "文字 「\xC2\xA6」(U+00A6) はシフトJIS（コードページ 932）で表せません"},
      {"ab\xFF", "UTF-8 として正しくないバイト 0xFF があります"},
      {"\xC0\x80", "UTF-8 として正しくないバイト 0xC0 があります"},      // overlong NUL
      {"\xED\xA0\x80", "UTF-8 として正しくないバイト 0xED があります"},  // a surrogate
      {"\xE3\x81", "UTF-8 として正しくないバイト 0xE3 があります"},      // cut short
      {"\x80", "UTF-8 として正しくないバイト 0x80 があります"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    try {
      Utf8ToCp932(c.utf8);
      ADD_FAILURE() << "converted";
    } catch (const ECodePageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Cp932ToUtf8, DecodesAndMarksBytesWithoutCharacter) {
  struct Case {
    std::string cp932;
    const char* utf8;
  };
  const Case cases[] = {
      {"abc\\~", "abc\\~"},
      {"\x82\xA0\x83\x5C", "\xE3\x81\x82\xE3\x82\xBD"},  // あソ
      {"\xB1", "\xEF\xBD\xB1"},
      {"\xED\x40", "\xE7\xBA\x8A"},   // the NEC-selected copy of 纊
      {"\x81\xAD", "\xEF\xBF\xBD"},   // an unassigned pair is one character
      {"\x81\x20", "\xEF\xBF\xBD "},  // a lead byte without its second byte
      {"a\x82", "a\xEF\xBF\xBD"},     // cut short at the end
      {"\x80\xA0\xFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cp932));
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
  EXPECT_EQ(Cp932ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp932ToShownLine, EscapesBytesWithoutCharacterAndControlCharacters) {
  struct Case {
    std::string cp932;
    const char* shown;
  };
  const Case cases[] = {
      {"abc\t~", "abc\t~"},                                  // TAB and printable ASCII as they are
      {"\x82\xA0\x83\x5C\xB1", "\xE3\x81\x82\xE3\x82\xBD\xEF\xBD\xB1"},  // あソｱ
      {"\x81\xAD", "\\x81\\xAD"},                          // an unassigned pair: both bytes
      {"\x81\x20z", "\\x81 z"},                              // a lead byte without its second byte
      {"a\x82", "a\\x82"},                                    // cut short at the end
      {"\x80\x82\xA0\xFD", "\\x80\xE3\x81\x82\\xFD"},         // stray bytes around a character
      {std::string("\x1B[2J\r\0\x7F", 7), "\\x1B[2J\\x0D\\x00\\x7F"},  // C0 and DEL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cp932));
    EXPECT_EQ(Cp932ToShownLine(c.cp932), c.shown);
  }
}

TEST(Cp932ToUtf8, RoundTripsCanonicalCodesAndFoldsDuplicates) {
  struct Case {
    std::string from, to;
  };
  const Case cases[] = {
      {"\x81\x60", "\x81\x60"},
      {"\x87\x54", "\x87\x54"},
      {"\xFA\x4A", "\x87\x54"},  // Ⅰ twice
      {"\x87\x9A", "\x81\xE6"},
      {"\xFA\x5B", "\x81\xE6"},  // ∵ three times
      {"\xEE\xEF", "\xFA\x40"},
      {"\xED\x40", "\xFA\x5C"},
      {"\x5C", "\x5C"},
      {"\xF9\xFC", "\xF9\xFC"},
      {"\x88\x9F\x88\xA0", "\x88\x9F\x88\xA0"},  // 亜唖
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.from));
    EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(c.from)), c.to);
  }
}

// A UTF-8 file's text goes to code page 932 and back only when both ways give exactly the bytes they began
// with: no look-alike mapping, no second code of a character held twice, no byte without a character.
TEST(Utf8FileToCp932, TakesOnlyTextThatGoesThereAndBackUnchanged) {
  struct Case {
    std::string utf8;
    std::optional<std::string> cp932;
  };
  const Case cases[] = {
      {"", ""},
      {"abc\\~\r\n", "abc\\~\r\n"},
      {"\xE3\x82\xBD\xE8\xA1\xA8", "\x83\x5C\x95\x5C"},  // ソ表
      {"\xEF\xBD\xBF", "\xBF"},                          // ｿ
      {"\xE2\x85\xA0", "\x87\x54"},                      // Ⅰ
      {"\xEE\x80\x80", "\xF0\x40"},                      // a user-defined character
      {"\xE3\x80\x9C", std::nullopt},                    // 〜 U+301C: typed, it would become ～
      {"\xC2\xA5", std::nullopt},                        // ¥ U+00A5
      {"\xC3\xA9", std::nullopt},                        // é
      {"\xF0\x9F\x98\x80", std::nullopt},                // 😀
      {"\xEF\xBF\xBD", std::nullopt},                    // U+FFFD
      {"a\xE3\x82", std::nullopt},                       // cut off
      {"\xC0\xAF", std::nullopt},                        // overlong
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(Utf8FileToCp932(c.utf8), c.cp932);
    if (c.cp932) {
      EXPECT_EQ(Cp932ToUtf8File(*c.cp932), c.utf8);
    }
  }
  // Back to UTF-8, a byte without a character and the second code of a character held twice are refused.
  for (const std::string cp932 : {"\xFD", "a\x81", "\xFA\x4A", "\x87\x9A", "\xED\x40"}) {
    SCOPED_TRACE(testing::PrintToString(cp932));
    EXPECT_EQ(Cp932ToUtf8File(cp932), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
