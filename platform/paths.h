// Splitting and building paths. Paths are UTF-8 byte strings kept exactly as they come. On Linux "/" is the
// only separator (a backslash or a colon is an ordinary byte of a name); on Windows "\" and "/" both are,
// and a full path starts with a drive ("C:\") or a server and share ("\\server\share\"). UTF-8
// continuation bytes are never a separator or ".", so a byte search cannot split a character.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The separator the program puts between path components.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Returns true when c separates path components ("/", and on Windows "\" too).
bool IsPathSeparator(char c);

// Returns the folder part of path without its trailing "/", except that the root stays "/": "/a/b.txt" ->
// "/a",
// "/b.txt" -> "/", "b.txt" -> "".
std::string ExtractFileDir(std::string_view path);
// Returns the folder part of path with its trailing "/": "/a/b.txt" -> "/a/", "b.txt" -> "".
std::string ExtractFilePath(std::string_view path);
// Returns the part after the last "/": "/a/b.txt" -> "b.txt".
std::string ExtractFileName(std::string_view path);
// Returns the name's extension from its last "." on, dot included, or "" when the name has no dot:
// "a.tar.gz" -> ".gz", ".profile" -> ".profile", "/d.old/README" -> "".
std::string ExtractFileExt(std::string_view path);
// Returns path with its extension (as ExtractFileExt finds it) replaced by ext, or ext appended when it has
// none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Returns path with "/" appended unless it already ends with one ("" gives "/").
std::string IncludeTrailingSeparator(std::string_view path);

// Returns a command-line path made absolute against the current folder and lexically normal: repeated "/",
// "." and ".." components are removed without following links; a trailing "/" is kept, "" stays "".
std::string ExpandLongPath(const std::string& arg);
// The same, against a given absolute folder instead of the current one.
std::string ExpandLongPath(const std::string& arg, const std::string& current_folder);

// Returns the folder that holds the running program's executable, without a trailing "/"; "" when unknown.
std::string ProgramFolder();

}  // namespace platform
