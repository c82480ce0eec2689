// Path splitting by the classic rules (the separator and the last dot of the name), lexical normalisation of
// command-line paths, and the program's own folder.
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

// Returns the index of the last separator, or npos.
std::size_t LastSeparator(std::string_view path) { return path.rfind(kPathSeparator); }

// Returns the index of the dot that starts the name's extension, or npos when the name has none.
std::size_t ExtensionStart(std::string_view path) {
  const std::size_t i = path.find_last_of("./");
  return (i != std::string_view::npos && path[i] == '.') ? i : std::string_view::npos;
}

// Returns the current folder, or "" when it cannot be read (for example when it was removed).
std::string CurrentFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ExtractFileDir(std::string_view path) {
  const std::size_t i = LastSeparator(path);
  if (i == std::string_view::npos) return {};
  // The root keeps its separator, and so does a run of separators, as the classic rule has it.
  if (i > 0 && path[i - 1] != kPathSeparator) return std::string(path.substr(0, i));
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
  if (out.empty() || out.back() != kPathSeparator) out += kPathSeparator;
  return out;
}

std::string ExpandLongPath(const std::string& arg, const std::string& current_folder) {
  if (arg.empty()) return arg;
  const std::string full = arg.front() == kPathSeparator ? arg : current_folder + kPathSeparator + arg;
  std::vector<std::string_view> parts;
  std::string_view rest(full);
  while (!rest.empty()) {
    const std::size_t end = rest.find(kPathSeparator);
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
  std::string out;
  for (const std::string_view part : parts) {
    out += kPathSeparator;
    out += part;
  }
  // A trailing separator stays, so that an argument that names a folder "with its slash" keeps that form.
  if (out.empty() || arg.back() == kPathSeparator) out += kPathSeparator;
  return out;
}

std::string ExpandLongPath(const std::string& arg) {
  if (arg.empty() || arg.front() == kPathSeparator) return ExpandLongPath(arg, "/");
  const std::string current = CurrentFolder();
  return current.empty() ? arg : ExpandLongPath(arg, current);
}

std::string ProgramFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (got < 0) return {};
    if (static_cast<std::size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(got));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return ExtractFileDir(buffer);
}

}  // namespace platform
