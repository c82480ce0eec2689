// How a file name is shown in a line of output, so that no name can pass for more than one line or field,
// nor send control sequences to a terminal.
//
// A name is shown as it is unless it holds a control character (bytes 0x00 to 0x1F and 0x7F, and the
// control characters U+0080 to U+009F in UTF-8) or begins with a double quote. Such a name is shown in
// double quotes, with a backslash before each double quote and backslash inside and its control
// characters written as \t, \n, \r or \xHH, one escape per byte. Other bytes, also those that are not
// UTF-8, stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace batch {

// Returns name as a line of output shows it (see above).
std::string QuoteName(std::string_view name);

// Returns text with each control character written as \t, \n, \r or \xHH and everything else unchanged:
// for messages that carry a name somewhere inside them.
std::string EscapeControls(std::string_view text);

}  // namespace batch
