// What a command takes from its operands before it touches any file: texts in code page 932 and the list.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/file_list.h"

namespace cli {

// Returns the text for SEARCH, PATTERN or REPLACEMENT: the exact bytes of `file` when one is given, else
// `typed` converted from UTF-8 to code page 932. Throws platform::ECodePageError for a character that code
// page 932 cannot hold, platform::EFOpenError or platform::EReadError when the file cannot be read, ERefused
// when the file holds a zero byte (which would end the text early).
std::string ReadCp932Text(const std::optional<std::string>& file, std::string_view typed);

// Builds the list from PATH operands as a drop of these paths builds it, with ext as the text of the
// extension box: each path is made absolute and normal first; a file passes the extension filter, a folder
// is searched 100 levels deep with the mask "*" followed by the filter; a path is added only when new. The
// links found in folders that lead out of every folder given are left out and named on err.
batch::FileList BuildFileList(const std::vector<std::string>& paths, std::string_view ext, std::ostream& err);

}  // namespace cli
