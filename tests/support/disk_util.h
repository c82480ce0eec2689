// Portable stand-ins for the few system calls that tests use to set up folders, attributes, links and the
// environment, so that one test runs on Linux and under Windows alike.
#pragma once

#include <string>

namespace testsupport {

// Makes the folder path (its parent must exist); throws std::runtime_error when it cannot.
void MakeFolder(const std::string& path);
// Takes every write permission away (read_only) or gives the owner write permission back; on Windows the
// read-only attribute. Throws std::runtime_error when it cannot.
void SetReadOnly(const std::string& path, bool read_only = true);
// Makes a symbolic link at link that leads to target; returns false where the system does not make one
// (Windows without the privilege, Wine).
bool MakeSymlink(const std::string& target, const std::string& link);
// Returns true when something (a link included, even a dangling one) stands at path.
bool EntryExists(const std::string& path);
// Sets (or, given nullptr, removes) an environment variable of this process.
void SetEnvironment(const char* name, const char* value);

}  // namespace testsupport
