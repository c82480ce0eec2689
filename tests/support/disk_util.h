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
// Returns true when the program runs under Wine (a Windows build run on Linux), whose file system differs
// from Windows' in ways a few tests must allow for.
bool UnderWine();
// Why a test leaves last-access times unchecked under Wine: Wine reads the start of a file whenever it opens
// it, and Linux (relatime) then moves the last-access time of a file that changed since it was last read.
inline constexpr char kWineMovesAccessTimes[] =
    "last-access times unchecked: Wine reads a file's start on every open, which moves its last-access time";
// Sets (or, given nullptr, removes) an environment variable of this process.
void SetEnvironment(const char* name, const char* value);

}  // namespace testsupport
