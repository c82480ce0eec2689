// The one converter between the program's UTF-8 texts and the code page 932 bytes that files, patterns and
// templates are made of. It is used at the edges only: what is typed goes in, text to be shown comes out.
//
// Where code page 932 has two codes for one character, typed text gets the canonical one (the code that the
// character's own row of the code page gives it, e.g. U+FF5E -> 81 60, U+2160 -> 87 54).
#pragma once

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

}  // namespace platform
