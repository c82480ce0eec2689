#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
// A read-only file cannot be deleted.
constexpr bool kReadOnlyFilesStay = true;
#else
constexpr char kSeparator = '/';
constexpr bool kReadOnlyFilesStay = false;
#endif

// Returns a path as UTF-8 bytes, the form the program's own paths take on every system.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Returns a UTF-8 path as the library's path type.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

}  // namespace

TempDir::TempDir() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "zorvan-test-%08x", static_cast<unsigned>(random()));
    std::error_code ec;
    // create_directory reports false for a name that exists already: try another.
    if (fs::create_directory(base / name, ec)) {
      path_ = Utf8(base / name);
      return;
    }
    if (ec) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  const fs::path root = PathOf(path_);
  // Tests make folders (and, where that stops a deletion, files) read-only on purpose; give write permission
  // back so that removal works.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (it->is_symlink(ignored)) continue;
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    } else if (kReadOnlyFilesStay) {
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
  }
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

std::string TempDir::operator/(std::string_view name) const {
  std::string path = path_ + kSeparator + std::string(name);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(path_.size()), path.end(), '/', kSeparator);
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const fs::path p = PathOf(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
