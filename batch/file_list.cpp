#include "batch/file_list.h"

#include <algorithm>
#include <unordered_set>

#include "platform/dir_search.h"
#include "platform/file_info.h"
#include "platform/final_path.h"
#include "platform/paths.h"
#include "platform/temp_file.h"

namespace batch {

namespace {

// Returns true when name matches one of masks.
bool MatchesAny(const std::vector<std::string>& masks, std::string_view name) {
  return std::any_of(masks.begin(), masks.end(),
                     [name](const std::string& mask) { return platform::MaskMatches(mask, name); });
}

// Returns true when choice takes a file named name that was given by itself (not found in a folder).
bool TakesGiven(const NameChoice& choice, std::string_view name) {
  return (choice.masks.empty() || MatchesAny(choice.masks, name)) && !MatchesAny(choice.excluded, name);
}

// Returns true when name ends in ending, ASCII letters compared without regard to case.
bool EndsInFolded(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    if (fold(tail[i]) != fold(ending[i])) return false;
  }
  return true;
}

// The walk of CollectFiles: calls found(path, entry) for every entry that it would list, in its order;
// with a choice, only for files that it takes, and not below the folders that it leaves out.
template <typename Found>
int WalkFolder(const std::string& folder, const std::string& mask, int depth, const Found& found,
               const NameChoice* choice = nullptr) {
  if (depth < 1) return 0;
  const std::string prefix = platform::IncludeTrailingSeparator(folder);
  int count = 0;
  for (const platform::FindEntry& entry : platform::FindEntries(prefix, "*.*")) {
    // "." and ".." are hidden too. A folder reached through a link is not entered: a link to a parent
    // folder would otherwise multiply the search at every level down to the depth limit.
    if (entry.is_hidden || !entry.is_directory || entry.is_symlink) continue;
    if (choice != nullptr && MatchesAny(choice->excluded, entry.name)) continue;
    count += WalkFolder(prefix + entry.name, mask, depth - 1, found, choice);
  }
  for (const platform::FindEntry& entry : platform::FindEntries(prefix, mask)) {
    // The program's own working files, also those a killed run left, are never the user's.
    if (platform::IsWorkingFileName(entry.name)) continue;
    if (choice != nullptr && !entry.is_directory &&
        (!TakesGiven(*choice, entry.name) ||
         std::any_of(choice->excluded_endings.begin(), choice->excluded_endings.end(),
                     [&entry](const std::string& ending) { return EndsInFolded(entry.name, ending); }))) {
      continue;
    }
    found(prefix + entry.name, entry);
    ++count;
  }
  return count;
}

// Returns true when path lies inside folder: both are final paths (no links, no "." or "..").
bool LiesInside(const std::string& path, const std::string& folder) {
  const std::string prefix = platform::IncludeTrailingSeparator(folder);
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// Adds paths if new to one list, remembering its entries in a hash set so that a drop of many files does
// not compare each new path with every entry; the outcome is that of AddIfNew, path by path.
class NewPathAdder {
 public:
  explicit NewPathAdder(FileList& list) : list_(list), entries_(list.begin(), list.end()) {}

  // Appends path unless an entry equals it byte for byte.
  void Add(const std::string& path) {
    if (entries_.insert(path).second) list_.push_back(path);
  }

  // Takes folder as one of the folders given, inside which the links found by a search may lead.
  void AddRoot(const std::string& folder) {
    const std::string root = platform::FinalPath(folder);
    if (!root.empty()) roots_.push_back(root);
  }

  // Adds every existing file among the paths that CollectFiles finds in folder's tree. What the listing
  // itself shows to be a file or a folder needs no further look; only a link is followed to learn where
  // it leads, and it is added only when that is a file inside one of the folders given: whatever an
  // operation does to the file, it must not reach out of the folders the user chose.
  void AddFolder(const std::string& folder, const std::string& mask, const NameChoice* choice = nullptr) {
    WalkFolder(
        folder, mask, kCollectDepth,
        [this](const std::string& path, const platform::FindEntry& entry) { Found(path, entry); }, choice);
  }

  // Returns the links passed over because they lead out of the folders given.
  std::vector<std::string> TakePassedOver() { return std::move(passed_over_); }

 private:
  // Takes one entry that the folder search found.
  void Found(const std::string& path, const platform::FindEntry& entry) {
    if (!entry.is_symlink) {
      if (!entry.is_directory) Add(path);
      return;
    }
    if (entry.is_directory) return;
    const std::string target = platform::FinalPath(path);
    if (target.empty()) {
      // A link that cannot even be looked at by its path (too long for the system) is listed: every
      // operation then names it as a file it cannot open. One that leads to a file whose place cannot be
      // made out is passed over; one that leads nowhere is no file.
      if (!platform::IsSymlink(path)) {
        Add(path);
      } else if (platform::FileExists(path)) {
        passed_over_.push_back(path);
      }
      return;
    }
    for (const std::string& root : roots_) {
      if (LiesInside(target, root)) {
        Add(path);
        return;
      }
    }
    passed_over_.push_back(path);
  }

  // The list that receives the paths.
  FileList& list_;
  // Every entry of list_, kept in step with it.
  std::unordered_set<std::string> entries_;
  // The final paths of the folders given.
  std::vector<std::string> roots_;
  // The links found that lead out of them.
  std::vector<std::string> passed_over_;
};

// Returns text without its leading and trailing bytes of value 32 or less.
std::string_view TrimControlAndBlank(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Returns text with the ASCII capitals A to Z turned into small letters, every other byte unchanged.
std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return result;
}

}  // namespace

bool AddIfNew(FileList& list, const std::string& path) {
  if (std::find(list.begin(), list.end(), path) != list.end()) return false;
  list.push_back(path);
  return true;
}

int CollectFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                 int depth) {
  return WalkFolder(folder, mask, depth, [&list](std::string path, const platform::FindEntry&) {
    list.push_back(std::move(path));
  });
}

std::string DropFilterExtension(std::string_view ext_box_text) {
  const std::string_view trimmed = TrimControlAndBlank(ext_box_text);
  if (trimmed.empty()) return ".*";
  std::string extension(".");
  extension.append(trimmed);
  return extension;
}

bool MatchesDropFilter(std::string_view path, std::string_view filter_ext) {
  if (filter_ext == ".*") return true;
  return AsciiLower(platform::ExtractFileExt(path)) == AsciiLower(filter_ext);
}

std::vector<std::string> AddFolderFiles(FileList& list, const std::string& folder, const std::string& mask) {
  NewPathAdder adder(list);
  adder.AddRoot(folder);
  adder.AddFolder(folder, mask);
  return adder.TakePassedOver();
}

std::vector<std::string> AddDroppedPaths(FileList& list, const std::vector<std::string>& dropped,
                                         std::string_view ext_box_text) {
  const std::string filter_ext = DropFilterExtension(ext_box_text);
  NewPathAdder adder(list);
  for (const std::string& path : dropped) {
    if (platform::DirectoryExists(path)) adder.AddRoot(path);
  }
  for (const std::string& path : dropped) {
    if (platform::FileExists(path)) {
      if (MatchesDropFilter(path, filter_ext)) adder.Add(path);
    } else if (platform::DirectoryExists(path)) {
      adder.AddFolder(path, "*" + filter_ext);
    }
  }
  return adder.TakePassedOver();
}

std::vector<std::string> AddCommandLinePaths(FileList& list, const std::vector<std::string>& args) {
  NewPathAdder adder(list);
  std::vector<std::string> paths;
  paths.reserve(args.size());
  for (const std::string& arg : args) {
    paths.push_back(platform::ExpandLongPath(arg));
    if (platform::DirectoryExists(paths.back())) adder.AddRoot(paths.back());
  }
  for (const std::string& path : paths) {
    if (platform::FileExists(path)) {
      adder.Add(path);
    } else if (platform::DirectoryExists(path)) {
      adder.AddFolder(path, "*.*");
    }
  }
  return adder.TakePassedOver();
}

std::vector<std::string> AddChosenPaths(FileList& list, const std::vector<std::string>& paths,
                                        const NameChoice& choice) {
  NewPathAdder adder(list);
  for (const std::string& path : paths) {
    if (platform::DirectoryExists(path)) adder.AddRoot(path);
  }
  for (const std::string& path : paths) {
    if (platform::FileExists(path)) {
      if (TakesGiven(choice, platform::ExtractFileName(path))) adder.Add(path);
    } else if (platform::DirectoryExists(path)) {
      adder.AddFolder(path, "*.*", &choice);
    }
  }
  return adder.TakePassedOver();
}

}  // namespace batch
