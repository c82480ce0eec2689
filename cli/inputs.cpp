// Texts and the file list from the operands; see inputs.h.
#include "cli/inputs.h"

#include <ostream>

#include "batch/shown_name.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "platform/codepage.h"
#include "platform/file.h"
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

batch::FileList BuildFileList(const std::vector<std::string>& paths, std::string_view ext,
                              std::ostream& err) {
  // A drop delivers full paths; the command line makes relative ones full in the same way as the window's
  // own command line does.
  std::vector<std::string> dropped;
  dropped.reserve(paths.size());
  for (const std::string& path : paths) dropped.push_back(platform::ExpandLongPath(path));
  batch::FileList list;
  for (const std::string& link : batch::AddDroppedPaths(list, dropped, ext)) {
    err << Format(msg::kLinkLeadsOutside, {batch::QuoteName(link)}) << '\n';
  }
  return list;
}

}  // namespace cli
