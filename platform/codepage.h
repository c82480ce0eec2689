// The one converter between the program's UTF-8 texts and the code page 932 bytes that files, patterns and
// templates are made of. It is used at the edges only: what is typed goes in, text to be shown comes out.
//
// Where code page 932 has two codes for one character, typed text gets the canonical one (the code that the
// character's own row of the code page gives it, e.g. U+FF5E -> 81 60, U+2160 -> 87 54).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace platform {

// Returns utf8 converted to code page 932; throws ECodePageError naming the first character that code page
// 932 cannot hold, or the first byte that is not valid UTF-8.
std::string Utf8ToCp932(std::string_view utf8);
// Returns cp932 decoded for display; a byte or pair of bytes that has no character becomes U+FFFD. Never
// throws.
std::string Cp932ToUtf8(std::string_view cp932);
// Returns cp932 decoded for showing on one line of a terminal: a byte or pair of bytes that has no
// character, and every control character but TAB (C0, DEL, C1), is shown as \xNN for each of its bytes, so
// that nothing read from a file can move the cursor or change the terminal's state. Never throws.
std::string Cp932ToShownLine(std::string_view cp932);
// Cp932ToShownLine that appends to out, for a caller that reuses one string's memory.
void AppendCp932ShownLine(std::string_view cp932, std::string& out);

// Returns the contents of a UTF-8 text file as code page 932, or nothing unless every character goes there
// and back unchanged: utf8 must be valid, hold no look-alike or other character without its own code, and
// decode again to exactly utf8. A file's text is never given the look-alike mapping of typed text.
std::optional<std::string> Utf8FileToCp932(std::string_view utf8);
// Returns the code page 932 text of a UTF-8 file back as UTF-8, or nothing unless it converts to UTF-8 and
// back to exactly cp932 (no byte without a character, no second code of a character held twice).
std::optional<std::string> Cp932ToUtf8File(std::string_view cp932);

}  // namespace platform
