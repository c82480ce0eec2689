// What a command takes from its operands before it touches any file: texts in code page 932 and the list.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/file_list.h"
#include "cli/arguments.h"

namespace cli {

// Returns the text for SEARCH, PATTERN or REPLACEMENT: the exact bytes of `file` when one is given, else
// `typed` converted from UTF-8 to code page 932. Throws platform::ECodePageError for a character that code
// page 932 cannot hold, platform::EFOpenError or platform::EReadError when the file cannot be read, ERefused
// when the file holds a zero byte (which would end the text early).
std::string ReadCp932Text(const std::optional<std::string>& file, std::string_view typed);

// Which files of the PATH operands a command takes, as its options say.
struct FileChoice {
  // The values of --ext: each a comma list of extensions, a leading dot optional; none takes every file.
  std::vector<std::string> extensions;
  // The values of --exclude: masks ("*", "?") of the names of files, and of folders below a folder given,
  // that are left out.
  std::vector<std::string> excluded;
  // Files found in folders whose names end in "." followed by this are left out (the backups of earlier
  // runs); empty for none.
  std::string backup_ext;
};

// Builds the list from PATH operands: each path is made absolute and normal first; a file is taken when
// its name ends in "." and one of the extensions (letter case aside) and matches no excluded mask; a
// folder is searched 100 levels deep, subfolders first, for files that it would take, leaving out
// excluded folders and the backups; a path is added only when new. Names on err every path that is
// neither a file nor a folder (and sets missing then) and the links found in folders that lead out of
// every folder given.
batch::FileList BuildFileList(const std::vector<std::string>& paths, const FileChoice& choice, std::ostream& err,
                              bool& missing);

// Returns the choice that a command's --ext and --exclude options make (backups not left out).
FileChoice ChoiceOf(const ParsedArgs& parsed);

}  // namespace cli
