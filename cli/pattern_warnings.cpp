// Warnings and refusals for escapes and groups of other tools' syntax; see pattern_warnings.h.
#include "cli/pattern_warnings.h"

#include <functional>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "regex/regex.h"

namespace cli {

namespace {

// What one escape letter is taken for elsewhere, what it is here and what to write instead.
struct EscapeAdvice {
  char letter;
  const char* here;
  const char* advice;
};

constexpr EscapeAdvice kPatternEscapes[] = {
    {'d', "文字「d」", "数字には [0-9] と書いてください。"},
    {'D', "文字「D」", "数字以外には [^0-9] と書いてください。"},
    {'s', "文字「s」", "空白には [ \\t] と書いてください。"},
    {'S', "文字「S」", "空白以外には [^ \\t] と書いてください。"},
    {'w', "文字「w」", "英数字と _ には [0-9A-Za-z_] と書いてください。"},
    {'W', "文字「W」", "英数字と _ 以外には [^0-9A-Za-z_] と書いてください。"},
    {'b', "バックスペース（コード 8）", "単語の境界を表す書き方はありません。"},
    {'B', "文字「B」", "単語の境界を表す書き方はありません。"},
    {'<', "文字「<」", "単語の境界を表す書き方はありません。"},
    {'>', "文字「>」", "単語の境界を表す書き方はありません。"},
    {'A', "文字「A」", "行頭には ^ と書いてください。"},
    {'z', "文字「z」", "行末には $ と書いてください。"},
};

// Calls f(position, byte after it) for each backslash escape of text, a double-byte character (whose
// second byte may be a backslash) taken whole; a backslash at the very end is left to the engine.
void ForEachEscape(std::string_view text, const std::function<void(std::size_t, char)>& f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (regex::IsLeadByte(byte)) {
      ++i;
    } else if (byte == '\\' && i + 1 < text.size()) {
      f(i, text[i + 1]);
      ++i;
    }
  }
}

}  // namespace

std::vector<std::string> PatternWarnings(std::string_view pattern) {
  std::vector<std::string> warnings;
  ForEachEscape(pattern, [&](std::size_t, char letter) {
    for (const EscapeAdvice& escape : kPatternEscapes) {
      if (escape.letter != letter) continue;
      warnings.push_back(Format(msg::kPatternEscapeWarning, {std::string{'\\', letter}, escape.here, escape.advice}));
    }
  });
  return warnings;
}

std::vector<std::string> TemplateWarnings(std::string_view templ) {
  std::vector<std::string> warnings;
  ForEachEscape(templ, [&](std::size_t, char digit) {
    if (digit < '0' || digit > '9') return;
    warnings.push_back(Format(msg::kTemplateDigitWarning, {std::string{'\\', digit}}));
  });
  return warnings;
}

void RefuseInlineFlags(std::string_view pattern) {
  bool escaped = false;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    const auto byte = static_cast<unsigned char>(pattern[i]);
    if (escaped) {
      escaped = false;
    } else if (regex::IsLeadByte(byte)) {
      ++i;
    } else if (byte == '\\') {
      escaped = true;
    } else if (byte == '(' && pattern[i + 1] == '?') {
      throw ERefused(Format(msg::kInlineFlags, {std::to_string(i + 1)}));
    }
  }
}

}  // namespace cli
