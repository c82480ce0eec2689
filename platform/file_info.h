// Existence tests and attributes of files, decided from what the file system reports for a path.
//
// Links are followed except where a function says otherwise. "Read-only" is decided from the mode bits alone
// (no write bit for anyone), never from access(), so that it means the same for root as for other users.
#pragma once

#include <string>

namespace platform {

// Returns true when path names an existing entry that is not a folder (a link to a file counts as a file).
bool FileExists(const std::string& path);
// Returns true when path names an existing folder (a link to a folder counts as a folder).
bool DirectoryExists(const std::string& path);
// Returns true when path itself is a symbolic link, whatever it leads to.
bool IsSymlink(const std::string& path);
// Returns true when path names an existing entry without any write bit; false also when it cannot be read.
bool IsReadOnly(const std::string& path);
// Gives the owner write permission, clearing the read-only state; failures are not reported.
void SetNormalAttributes(const std::string& path);
// Deletes the file (or the link itself); returns false when it fails, and refuses folders and read-only
// files.
bool DeleteFile(const std::string& path);

}  // namespace platform
