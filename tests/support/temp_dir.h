// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test; plus byte-exact file helpers for tests that work on disk.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
 public:
  // Creates the folder; throws std::runtime_error when it cannot.
  TempDir();
  // Removes the folder and everything below it (also read-only files and folders).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's absolute path (UTF-8), without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + the system's separator ("/", on Windows "\\") + name, with every "/" in name made that
  // separator too: a path built so reads as the program builds its own paths.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Writes bytes to a file exactly (binary); creates missing parent folders; throws on failure.
void WriteFile(const std::string& path, std::string_view bytes);
// Reads a whole file as bytes; throws std::runtime_error when it cannot.
std::string ReadFile(const std::string& path);

}  // namespace testsupport
