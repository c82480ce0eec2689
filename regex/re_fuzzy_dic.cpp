// The fuzzy-character dictionary: its table of comma-text lines and how it is built from them.
//
// Each line of re_fuzzy_table.inc is one group, written as code page 932 bytes (double-byte
// characters and half-width katakana as hexadecimal escapes) followed by the same line as readable
// text. The order of the lines is significant: the preprocessor takes the first group with a
// matching entry, so the voiced kana written with a separate mark (74-96) come before the plain kana
// (97 onward). Notes on a few lines: 37 quotes its two entries, the ideographic space and the space;
// 39 is a double quotation mark (doubled inside quotes) and "”"; 49 ends with a comma and so holds
// an empty entry; 69 quotes the comma; 81 lists "ス゛" twice. The code page's own bytes are meant
// where Unicode mappings differ: "～" 81 60, "－" 81 7C, "①"-"⑨" 87 40-87 48, "Ⅰ"-"Ⅸ" 87 54-87 5C.
#include "regex/re_fuzzy_dic.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "regex/re_char.h"

namespace regex {

namespace {

// The table is data, kept in a file of its own.
constexpr std::array<std::string_view, 145> kFuzzyCharLines = {
#include "regex/re_fuzzy_table.inc"
};

// Returns true for the bytes that separate comma-text entries like a comma does.
bool IsBlank(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x01 && value <= 0x20;
}

// Returns the number of bytes of the character at i: two for a lead byte with a byte after it.
std::size_t CharLength(std::string_view line, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
}

// Builds the dictionary from the table, one group per line.
TREDictionary BuildFuzzyCharDic() {
  TREDictionary dic;
  dic.reserve(kFuzzyCharLines.size());
  for (std::string_view line : kFuzzyCharLines) dic.push_back(SplitCommaText(line));
  return dic;
}

}  // namespace

const TREDictionary& FuzzyCharDic() {
  static const TREDictionary dic = BuildFuzzyCharDic();
  return dic;
}

TREDicGroup SplitCommaText(std::string_view line) {
  TREDicGroup entries;
  std::size_t i = 0;
  const auto skip_blanks = [&]() {
    while (i < line.size() && IsBlank(line[i])) ++i;
  };
  skip_blanks();
  while (i < line.size()) {
    std::string entry;
    if (line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          // Two marks in a row stand for one; a single mark closes the entry and is consumed.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            entry += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        const std::size_t length = CharLength(line, i);
        entry.append(line.substr(i, length));
        i += length;
      }
    } else {
      while (i < line.size() && line[i] != ',' && !IsBlank(line[i])) {
        const std::size_t length = CharLength(line, i);
        entry.append(line.substr(i, length));
        i += length;
      }
    }
    entries.push_back(std::move(entry));
    skip_blanks();
    if (i < line.size() && line[i] == ',') {
      // A comma as the very last byte still announces an entry: an empty one.
      if (i + 1 == line.size()) entries.emplace_back();
      ++i;
      skip_blanks();
    }
  }
  return entries;
}

}  // namespace regex
