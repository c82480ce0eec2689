// Working files: a new file made under a hidden fresh name beside the file it is to replace, written, and
// then given that file's name in one step, so that a failure never leaves a file half-written.
//
// A working file is deleted again when its object goes without having taken a name. While it is open it is
// held with no sharing, as File::Create holds a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// The start of the name of every working file beside a user's file; six letters or digits follow it.
inline constexpr char kWorkingFilePrefix[] = ".zorvan-";

// Returns true when name (no folder) has the form of a working file's name.
bool IsWorkingFileName(std::string_view name);

// A working file. Move-only.
class TempFile {
 public:
  // No file.
  TempFile() = default;
  // Closes the file and deletes it unless it took a name.
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates an empty working file (access for its owner only) in the folder of target; failures of writing
  // it name shown_path. The result is not open when the folder takes no new file.
  static TempFile Beside(const std::string& target, const std::string& shown_path);
  // Creates an empty file (access for its owner only) named prefix and six fresh characters in folder;
  // failures of writing it name its own path. The result is not open when the folder takes no new file.
  static TempFile InFolder(const std::string& folder, std::string_view prefix);

  // Returns true while the file is open for writing.
  bool IsOpen() const { return file_.IsOpen(); }
  // The open file, to write the contents through.
  File& file() { return file_; }
  // The file's own path, under which it stands until it takes a name.
  const std::string& Path() const { return path_; }

  // Gives the file the owner and group of old where the process may, then old's permission bits; returns
  // true when everything that controls access to old holds for the file too. Throws EWriteError when the
  // permission bits cannot be set.
  bool TakeAccessOf(const File& old);
  // Closes the file (throws EWriteError naming the shown path when the system reports written data lost)
  // and renames it to target, replacing what is there. old, when open, is the file held at target: it is
  // let go of once the rename is done (where the system cannot rename over an open file, before it), off
  // the calling thread where freeing it may wait for the device. The write is noted for
  // FlushWrittenFiles. Throws EFCreateError naming the shown path when the rename fails.
  void Replace(const std::string& target, File old);
  // Gives the file the name target unless an entry stands there already, leaving it open; returns false
  // when that or the rename fails.
  bool RenameNoReplace(const std::string& target);

 private:
  // Deletes the file unless it took a name; failures are not reported.
  void Remove() noexcept;

  File file_;
  std::string path_;
  // True while a file of ours stands at path_.
  bool exists_ = false;
};

}  // namespace platform
