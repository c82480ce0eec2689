/*
 * Sets up folders, write permissions, symbolic links and environment variables for tests, taking
 * paths as UTF-8 and reporting failure by exception or by a false result.
 */
#include "tests/support/disk_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The char8_t string tells fs::path that the bytes are UTF-8; from a plain std::string Windows
// would read them in its ANSI code page.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

}  // namespace

void MakeFolder(const std::string& path) {
  std::error_code ec;
  // create_directory also returns false, without an error, when the folder already exists, so that
  // case throws too.
  if (!fs::create_directory(PathOf(path), ec)) throw std::runtime_error("cannot make folder " + path);
}

void SetReadOnly(const std::string& path, bool read_only) {
  std::error_code ec;
  if (read_only) {
    fs::permissions(PathOf(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  } else {
    // Only the owner's bit comes back: mode 0666 becomes 0444 and then 0644.
    fs::permissions(PathOf(path), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  if (ec) throw std::runtime_error("cannot change permissions of " + path);
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_symlink(PathOf(target), PathOf(link), ec);
  return !ec;
}

bool EntryExists(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself and not at its target. A failed query counts as no
  // entry.
  return fs::exists(fs::symlink_status(PathOf(path), ec));
}

bool UnderWine() {
#ifdef _WIN32
  // Wine's own system library exports its version; Windows' does not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  // _putenv_s also sets the variable that the system's own calls read.
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace testsupport
