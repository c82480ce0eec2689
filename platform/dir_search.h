// Folder listing with wildcard masks, the way the program's file collection expects it.
//
// A mask holds "*" (any run of bytes, also none) and "?" (exactly one byte); other bytes match themselves,
// ASCII letters without regard to case. A mask that ends in ".*" also matches names without that dot, so
// "*.*" matches every name. Names are UTF-8 byte strings and are never decoded; "hidden" means the name
// begins with "." (on Windows also: the entry has the hidden attribute).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One entry of a folder as FindEntries reports it.
struct FindEntry {
  std::string name;           // the entry's name within its folder, no separator
  bool is_directory = false;  // the entry is a folder, or a link that leads to one
  bool is_hidden = false;     // the name begins with "." ("." and ".." included), or the entry is hidden
  bool is_symlink = false;    // the entry itself is a symbolic link (to a folder, a file or nothing)
};

// Returns whether name matches mask by the rules above.
bool MaskMatches(std::string_view mask, std::string_view name);

// Returns the entries of folder whose names match mask, "." and ".." included where the mask matches them,
// sorted by NameLess; returns an empty vector when the folder is missing or cannot be read. A folder whose
// path is longer than the system takes in one call is listed too.
std::vector<FindEntry> FindEntries(const std::string& folder, const std::string& mask);

// Returns true when a sorts before b: bytes compared with ASCII letters folded to upper case (so "_" follows
// the letters, as on case-blind file systems), names that differ only in case ordered bytewise.
bool NameLess(std::string_view a, std::string_view b);

}  // namespace platform
