#include "batch/file_list.h"

#include <algorithm>
#include <unordered_set>

#include "platform/dir_search.h"
#include "platform/file_info.h"
#include "platform/paths.h"

namespace batch {

namespace {

// The walk of CollectFiles: calls found(path, entry) for every entry that it would list, in its order.
template <typename Found>
int WalkFolder(const std::string& folder, const std::string& mask, int depth, const Found& found) {
  if (depth < 1) return 0;
  const std::string prefix = platform::IncludeTrailingSeparator(folder);
  int count = 0;
  for (const platform::FindEntry& entry : platform::FindEntries(prefix, "*.*")) {
    // "." and ".." are hidden too. A folder reached through a link is not entered: a link to a parent
    // folder would otherwise multiply the search at every level down to the depth limit.
    if (entry.is_hidden || !entry.is_directory || entry.is_symlink) continue;
    count += WalkFolder(prefix + entry.name, mask, depth - 1, found);
  }
  for (const platform::FindEntry& entry : platform::FindEntries(prefix, mask)) {
    found(prefix + entry.name, entry);
    ++count;
  }
  return count;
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

  // Adds every existing file among the paths that CollectFiles finds in folder's tree. What the listing
  // itself shows to be a file or a folder needs no further look; only a link is followed to learn where
  // it leads.
  void AddFolder(const std::string& folder, const std::string& mask) {
    WalkFolder(folder, mask, kCollectDepth, [this](const std::string& path, const platform::FindEntry& entry) {
      if (entry.is_symlink ? platform::FileExists(path) : !entry.is_directory) Add(path);
    });
  }

 private:
  // The list that receives the paths.
  FileList& list_;
  // Every entry of list_, kept in step with it.
  std::unordered_set<std::string> entries_;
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

void AddFolderFiles(FileList& list, const std::string& folder, const std::string& mask) {
  NewPathAdder(list).AddFolder(folder, mask);
}

void AddDroppedPaths(FileList& list, const std::vector<std::string>& dropped, std::string_view ext_box_text) {
  const std::string filter_ext = DropFilterExtension(ext_box_text);
  NewPathAdder adder(list);
  for (const std::string& path : dropped) {
    if (platform::FileExists(path)) {
      if (MatchesDropFilter(path, filter_ext)) adder.Add(path);
    } else if (platform::DirectoryExists(path)) {
      adder.AddFolder(path, "*" + filter_ext);
    }
  }
}

void AddCommandLinePaths(FileList& list, const std::vector<std::string>& args) {
  NewPathAdder adder(list);
  for (const std::string& arg : args) {
    const std::string path = platform::ExpandLongPath(arg);
    if (platform::FileExists(path)) {
      adder.Add(path);
    } else if (platform::DirectoryExists(path)) {
      adder.AddFolder(path, "*.*");
    }
  }
}

}  // namespace batch
