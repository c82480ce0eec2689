// Where a path finally leads once every symbolic link on the way is followed.
#pragma once

#include <string>

namespace platform {

// Returns the full path of what path names, with every link on the way followed and no "." or ".." left;
// "" when it leads nowhere or cannot be followed (a dangling link, a loop of links, a path too long).
std::string FinalPath(const std::string& path);

}  // namespace platform
