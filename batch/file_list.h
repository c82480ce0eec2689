// The file list that every batch operation works on, and the ways in which paths enter it.
//
// The list is an ordered sequence of paths (byte strings, kept exactly as they come); a path enters it only
// when no entry equals it byte for byte, so the comparison is case-sensitive and does no normalisation.
// Nothing here shows anything or decodes a name: a path that cannot be added is passed over silently,
// except the symbolic links that a folder search finds and that lead to a file outside every folder given
// (or to one whose place cannot be made out): these are passed over and returned, so that the caller can
// name them. Whatever an operation does to a listed file thus stays inside the folders the user chose.
// The window and the command line both fill their lists through these functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace batch {

// The file list: full paths in the order in which they were added.
using FileList = std::vector<std::string>;

// The depth to which dropped and command-line folders are searched: the folder itself is level 1.
inline constexpr int kCollectDepth = 100;

// Appends path to list unless an entry equals it byte for byte; returns whether it was appended.
bool AddIfNew(FileList& list, const std::string& path);

// Searches folder and its subfolders down to depth levels (folder itself is level 1; nothing when depth < 1)
// and appends to list the path of every entry that mask matches, depth-first: everything that a folder's
// subfolders contribute comes before its own entries, each level in name order. Hidden subfolders (names
// that begin with ".") are not searched, and neither is a subfolder that is a symbolic link, so a link back
// to a parent cannot make the search loop; files that are links are listed like any other entry. The
// appended paths may name folders, "." and ".."; callers keep only existing files. Returns the number of
// paths appended.
int CollectFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                 int depth);

// Returns the filter extension E of a drop for the text of the extension box: ".*" (every file) when the
// text is empty or only blanks (bytes up to 32) after trimming, otherwise "." followed by the trimmed text.
std::string DropFilterExtension(std::string_view ext_box_text);

// Returns whether a dropped file passes filter extension E: always for ".*"; otherwise when the file's
// extension (from the last "." of its name on, dot included, or "") equals E with the ASCII letters A to Z
// compared as lower case.
bool MatchesDropFilter(std::string_view path, std::string_view filter_ext);

// Adds every existing file of folder's tree (searched with mask to kCollectDepth levels) that is not yet in
// list, in the order of CollectFiles; a link is added only when it leads to a file inside folder. Returns
// the links passed over.
std::vector<std::string> AddFolderFiles(FileList& list, const std::string& folder, const std::string& mask);

// Adds dropped paths in their order, filtered by the text of the extension box: an existing file when it
// passes the filter, the existing files of an existing folder searched with the mask "*" followed by E;
// anything else is passed over. A link found in a folder is added only when it leads to a file inside one
// of the dropped folders; returns the links passed over.
std::vector<std::string> AddDroppedPaths(FileList& list, const std::vector<std::string>& dropped,
                                         std::string_view ext_box_text);

// Adds command-line arguments in their order: each is made absolute and normal (platform::ExpandLongPath);
// an existing file is added, an existing folder contributes all its files (mask "*.*"), anything else is
// passed over. No extension filter applies. Links found in folders as for AddDroppedPaths; returns the
// links passed over.
std::vector<std::string> AddCommandLinePaths(FileList& list, const std::vector<std::string>& args);

// The choice among files that zorvan-batch's options make; names are compared as platform::MaskMatches
// compares them ("*" and "?", ASCII letters without regard to case).
struct NameChoice {
  // A file is taken when its name matches one of these masks; with none, every file is.
  std::vector<std::string> masks;
  // Files, and folders below the folders given, whose names match one of these are left out.
  std::vector<std::string> excluded;
  // Files found in folders whose names end in one of these (ASCII letters without regard to case) are left
  // out; a file given by itself is still taken.
  std::vector<std::string> excluded_endings;
};

// AddDroppedPaths with the choice of names instead of the extension box: an existing file is added when
// choice takes its name, an existing folder contributes the files of its tree that choice takes (folders
// searched with the mask "*.*"). Returns the links passed over.
std::vector<std::string> AddChosenPaths(FileList& list, const std::vector<std::string>& paths,
                                        const NameChoice& choice);

}  // namespace batch
