// Folder listing on Windows: one pass of FindFirstFileExW over the folder; the masks are the program's
// own (the system's would also match short 8.3 names and treat "<" and ">" as wildcards).
#include <algorithm>

#include "platform/dir_search.h"
#include "platform/wide_win32.h"

namespace platform {

std::vector<FindEntry> FindEntries(const std::string& folder, const std::string& mask) {
  std::vector<FindEntry> entries;
  if (folder.empty()) return entries;
  std::string pattern = folder;
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(win32::WidePath(pattern).c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    std::string name = win32::Narrow(data.cFileName);
    if (!MaskMatches(mask, name)) continue;
    FindEntry entry;
    // A name beginning with "." counts as hidden as it does on Linux ("." and ".." included), so that a
    // folder tree is collected alike on both systems.
    entry.is_hidden = name.front() == '.' || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_symlink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                       (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    entry.name = std::move(name);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(entries.begin(), entries.end(),
            [](const FindEntry& a, const FindEntry& b) { return NameLess(a.name, b.name); });
  return entries;
}

}  // namespace platform
