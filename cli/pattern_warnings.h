// Escapes that mean something else here than in the tools users come from, found before a run starts:
// "\d" in a pattern is the letter d, "\b" a backspace, "\1" in a template the character of code 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Returns one warning (a line of the program's own words) for each escape of pattern (code page 932
// bytes) that users of other tools read as a class or an anchor, saying what it matches here and what
// to write instead.
std::vector<std::string> PatternWarnings(std::string_view pattern);

// Returns one warning for each "\0" to "\9" of templ (code page 932 bytes) when the template does not
// refer to groups: such an escape writes a control character into the file.
std::vector<std::string> TemplateWarnings(std::string_view templ);

// Throws ERefused when pattern holds a "(?" (an inline flag such as "(?i)" or a group of another tool's
// syntax), which the engine does not support, naming it instead of the parser's general complaint.
void RefuseInlineFlags(std::string_view pattern);

}  // namespace cli
