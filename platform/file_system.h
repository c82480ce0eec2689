// Operations on the names in folders: where a link leads, renaming without replacing, removing a name, and
// whether a folder takes new files.
#pragma once

#include <string>

namespace platform {

// Returns the path of the file that path leads to (path itself unless its last part is a symbolic link);
// "" when a link leads nowhere.
std::string ResolveLinks(const std::string& path);

// How RenameNoReplace ended.
enum class RenameResult {
  kRenamed,  // the entry has its new name
  kExists,   // an entry stands at the new name already; nothing changed
  kFailed,   // the system refused for another reason; nothing changed
};

// Renames the entry at from to to unless an entry stands at to (on file systems that offer no such rename,
// through a second name that the old one then leaves).
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// Removes the name path (a file or a link; never a folder), whatever its permission bits; returns false
// when it cannot.
bool RemoveEntry(const std::string& path);

// Returns true when the process may make new entries in folder.
bool FolderTakesNewFiles(const std::string& folder);

}  // namespace platform
