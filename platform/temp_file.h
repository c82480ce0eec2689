// Working files: a new file made under a hidden fresh name beside the file it is to replace, written, and
// then given that file's name in one step, so that a failure never leaves a file half-written.
//
// A working file is deleted again when its object goes without having taken a name, and when an interrupt
// ends the process (interrupts.h). While it is open it is held with no sharing, as File::Create holds a file;
// a working file that nobody holds and that has not changed for a while was left by a killed process, and
// RemoveStaleWorkingFiles deletes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// The start of the name of every working file beside a user's file; six letters or digits follow it.
inline constexpr char kWorkingFilePrefix[] = ".zorvan-";

// Returns true when name (no folder) has the form of a working file's name: such entries are the program's
// own, never a user's file.
bool IsWorkingFileName(std::string_view name);

// Deletes the working files in folder that nobody holds open and that have not changed for some minutes:
// the remains of a process that was killed outright. Failures are not reported.
void RemoveStaleWorkingFiles(const std::string& folder);

// How TempFile::ReplaceSame ended.
enum class ReplaceResult {
  kReplaced,       // the working file took the target's name
  kTargetChanged,  // the target is no longer the file expected, or it changed; nothing was renamed
};

// A request to ReplaceSame to keep the file it replaces under another name (in the undo store) instead of
// deleting it: the old text then needs no copy, and no flush of a copy.
struct KeepReplaced {
  std::string at;  // where the replaced file is to stand; nothing may stand there yet
  // Copies the replaced file (open for reading) whole to `at` where it cannot be kept by name; returns true
  // once the copy is complete, and leaves nothing at `at` otherwise.
  std::function<bool(File& old)> copy;
  bool kept = false;  // set once the replaced file, as it was read, stands at `at`

  // Keeps old by copy, where a copy is offered, and sets kept.
  void KeepByCopy(File& old) { kept = copy && copy(old); }
};

// Returns true where ReplaceSame can keep the replaced file by giving it another name on the same volume;
// elsewhere it copies it.
bool CanKeepReplacedByName();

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

  // Gives the file what controls access to old and what describes it besides its contents: owner and group,
  // permission bits, access control lists and the other extended attributes (Windows: the security
  // descriptor and the attributes). Returns false when any of it cannot be given (a user who may not give
  // files away replacing another user's file): a rename would then change who may do what with the file,
  // so the caller must not rename. Nobody has access to the file meanwhile but the process and, once it
  // is theirs, old's owner.
  bool TakeAccessOf(const File& old);
  // Closes the file (throws EWriteError naming the shown path when the system reports written data lost)
  // and renames it to target, replacing what is there. old, when open, is the file held at target: it is
  // let go of once the rename is done (where the system cannot rename over an open file, before it), off
  // the calling thread where freeing it may wait for the device. The write is noted for
  // FlushWrittenFiles. Throws EFCreateError naming the shown path when the rename fails.
  void Replace(const std::string& target, File old);
  // Replace, but only while target is still the file old (open) and old still has the size, modification
  // time and change time of expected (its status when its contents were read): so that neither a link or
  // another file put at target since, nor a change by another program since, receives or loses text.
  // Where the system exchanges two names in one step, the check is made on what the exchange took out of
  // target, and the exchange is undone when that is not old unchanged; elsewhere it is made just before
  // the rename. Returns kTargetChanged, with target as it was and the working file still unnamed, when the
  // check fails. Throws as Replace does, and EReadError when old's status cannot be read.
  // Given keep, the file that was at target is kept at keep->at once replaced: by name where the volume
  // allows, else as a copy made before it goes; keep->kept tells whether that worked.
  ReplaceResult ReplaceSame(const std::string& target, File old, const FileStatus& expected,
                            KeepReplaced* keep = nullptr);
  // Gives the file the name target unless an entry stands there already, leaving it open; returns false
  // when that or the rename fails.
  bool RenameNoReplace(const std::string& target);

 private:
  // Deletes the file unless it took a name; failures are not reported.
  void Remove() noexcept;
  // Records that no file of ours stands at path_ any more.
  void Forget() noexcept;

  File file_;
  std::string path_;
  // True while a file of ours stands at path_.
  bool exists_ = false;
  // The interrupt note of path_ (interrupts.h), or -1.
  int note_ = -1;
};

}  // namespace platform
