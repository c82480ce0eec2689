// Texts and the file list from the operands; see inputs.h.
#include "cli/inputs.h"

#include <ostream>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/paths.h"

namespace cli {

std::string ReadCp932Text(const std::optional<std::string>& file, std::string_view typed) {
  if (!file) return platform::Utf8ToCp932(typed);
  platform::File in = platform::File::OpenRead(*file, platform::ShareMode::kShareRead);
  std::string text = in.ReadAll();
  // The engine's texts end at a zero byte: the rest of the file would be dropped without a word.
  if (text.find('\0') != std::string::npos) throw ERefused(Format(msg::kZeroByteInTextFile, {*file}));
  return text;
}

FileChoice ChoiceOf(const ParsedArgs& parsed) {
  FileChoice choice;
  choice.extensions = parsed.Values("--ext");
  choice.excluded = parsed.Values("--exclude");
  return choice;
}

batch::FileList BuildFileList(const std::vector<std::string>& paths, const FileChoice& choice, std::ostream& err,
                              bool& missing) {
  std::vector<std::string> given;
  given.reserve(paths.size());
  for (const std::string& path : paths) {
    given.push_back(platform::ExpandLongPath(path));
    if (!platform::FileExists(given.back()) && !platform::DirectoryExists(given.back())) {
      err << Format(msg::kPathNotFound, {batch::QuoteName(path)}) << '\n';
      missing = true;
    }
  }
  batch::NameChoice names;
  for (const std::string& list : choice.extensions) {
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      std::string_view ext = TrimBlanks(std::string_view(list).substr(start, comma - start));
      if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
      // "*" as an extension ends up as the mask "*.*", which takes every file as an empty box does.
      if (!ext.empty()) names.masks.push_back("*." + std::string(ext));
      start = comma + 1;
    }
  }
  names.excluded = choice.excluded;
  if (!choice.backup_ext.empty()) names.excluded_endings.push_back("." + choice.backup_ext);
  batch::FileList list;
  for (const std::string& link : batch::AddChosenPaths(list, given, names)) {
    err << Format(msg::kLinkLeadsOutside, {batch::QuoteName(link)}) << '\n';
  }
  return list;
}

}  // namespace cli
