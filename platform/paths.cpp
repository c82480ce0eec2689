// Splitting and building paths, and lexical expansion of command-line paths, the same on every system but
// for what a separator and a root are.
#include "platform/paths.h"

#include <vector>

namespace platform {

std::string CurrentFolder();

namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
constexpr char kSeparators[] = "/\\";
constexpr char kSeparatorsAndDot[] = "./\\";
#else
constexpr bool kWindowsPaths = false;
constexpr char kSeparators[] = "/";
constexpr char kSeparatorsAndDot[] = "./";
#endif

// Returns the index of the last separator, or npos.
std::size_t LastSeparator(std::string_view path) { return path.find_last_of(kSeparators); }

// Returns the index of the dot that starts the name's extension, or npos when the name has none.
std::size_t ExtensionStart(std::string_view path) {
  const std::size_t i = path.find_last_of(kSeparatorsAndDot);
  return (i != std::string_view::npos && path[i] == '.') ? i : std::string_view::npos;
}

// Returns true when c is an ASCII letter, as drive letters are.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Returns true when path starts with a drive letter and its colon ("C:").
bool HasDrive(std::string_view path) { return kWindowsPaths && path.size() >= 2 && IsLetter(path[0]) && path[1] == ':'; }

// Returns the length of the root of a full path: "/" on Linux; "C:" or "\\server\share" on Windows (the
// separator after it belongs to the rest). Returns 0 for a path that is not full.
std::size_t RootLength(std::string_view path) {
  if (!kWindowsPaths) return !path.empty() && path.front() == '/' ? 1 : 0;
  if (HasDrive(path)) return path.size() >= 3 && IsPathSeparator(path[2]) ? 2 : 0;
  if (path.size() >= 3 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && !IsPathSeparator(path[2])) {
    // The server and the share name make the root of a UNC path.
    std::size_t end = path.find_first_of(kSeparators, 2);
    if (end != std::string_view::npos) end = path.find_first_of(kSeparators, end + 1);
    return end == std::string_view::npos ? path.size() : end;
  }
  return 0;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || (kWindowsPaths && c == '\\'); }

std::string ExtractFileDir(std::string_view path) {
  const std::size_t i = LastSeparator(path);
  if (i == std::string_view::npos) return {};
  // The root keeps its separator ("/", "C:\"), and so does a run of separators, as the classic rule has it.
  if (i > 0 && !IsPathSeparator(path[i - 1]) && !(kWindowsPaths && path[i - 1] == ':')) {
    return std::string(path.substr(0, i));
  }
  return std::string(path.substr(0, i + 1));
}

std::string ExtractFilePath(std::string_view path) {
  const std::size_t i = LastSeparator(path);
  return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t i = LastSeparator(path);
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string ExtractFileExt(std::string_view path) {
  const std::size_t i = ExtensionStart(path);
  return i == std::string_view::npos ? std::string() : std::string(path.substr(i));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const std::size_t i = ExtensionStart(path);
  std::string out(i == std::string_view::npos ? path : path.substr(0, i));
  out += ext;
  return out;
}

std::string IncludeTrailingSeparator(std::string_view path) {
  std::string out(path);
  if (out.empty() || !IsPathSeparator(out.back())) out += kPathSeparator;
  return out;
}

std::string ExpandLongPath(const std::string& arg, const std::string& current_folder) {
  if (arg.empty()) return arg;
  // A "\\?\" path is taken by the system exactly as it is written, so it is left so.
  if (kWindowsPaths && arg.rfind("\\\\?\\", 0) == 0) return arg;
  std::string full;
  if (RootLength(arg) > 0) {
    full = arg;
  } else if (HasDrive(arg)) {
    // "C:name" is relative to the current folder of drive C:, which is known only when it is ours.
    const bool same_drive = HasDrive(current_folder) && (current_folder[0] | 0x20) == (arg[0] | 0x20);
    full = same_drive ? current_folder + kPathSeparator + arg.substr(2) : arg.substr(0, 2) + kPathSeparator + arg.substr(2);
  } else if (IsPathSeparator(arg.front())) {
    // "\name" starts at the root of the current folder's drive or share.
    full = current_folder.substr(0, RootLength(current_folder)) + arg;
  } else {
    full = current_folder + kPathSeparator + arg;
  }
  const std::size_t root_length = RootLength(full);
  std::string out = kWindowsPaths ? full.substr(0, root_length) : std::string();
  if (kWindowsPaths) {
    for (char& c : out) {
      if (c == '/') c = kPathSeparator;
    }
  }
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(full).substr(root_length);
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of(kSeparators);
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    // ".." removes the component before it by name; links are not looked at, so a ".." after a link to a
    // folder leads back to where the link is, not to the parent of its target. Above the root there is only
    // the root.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  for (const std::string_view part : parts) {
    out += kPathSeparator;
    out += part;
  }
  // A trailing separator stays, so that an argument that names a folder "with its slash" keeps that form.
  if (out.size() == (kWindowsPaths ? root_length : 0) || IsPathSeparator(arg.back())) out += kPathSeparator;
  return out;
}

std::string ExpandLongPath(const std::string& arg) {
  if (arg.empty()) return arg;
  if (!kWindowsPaths && arg.front() == kPathSeparator) return ExpandLongPath(arg, "/");
  if (kWindowsPaths && RootLength(arg) > 0) return ExpandLongPath(arg, arg.substr(0, RootLength(arg)));
  const std::string current = CurrentFolder();
  return current.empty() ? arg : ExpandLongPath(arg, current);
}

}  // namespace platform
