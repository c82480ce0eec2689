// Working files: their names, their creation and their removal, the same on every system.
#include "platform/temp_file.h"

#include <chrono>
#include <optional>
#include <random>

#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/interrupts.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The characters of the fresh part of a working file's name, and its length.
constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kFreshLength = 6;
// How many fresh names are tried before the folder counts as taking no new file.
constexpr int kNameAttempts = 100;
// How long a working file that nobody holds stays untouched before it counts as left by a killed process.
// A run lets go of its working file only for moments (a close before its rename; the copy kept beside a file
// written in place), so minutes are plenty.
constexpr std::chrono::minutes kStaleAfter{10};

// Returns true when c may stand in the fresh part of a name.
bool IsNameLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Returns kFreshLength characters that no one can guess.
std::string FreshPart() {
  thread_local std::mt19937_64 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kNameLetters - 2);
  std::string part(kFreshLength, ' ');
  for (char& c : part) c = kNameLetters[pick(random)];
  return part;
}

}  // namespace

bool IsWorkingFileName(std::string_view name) {
  const std::string_view prefix = kWorkingFilePrefix;
  if (name.size() != prefix.size() + kFreshLength || name.substr(0, prefix.size()) != prefix) return false;
  for (const char c : name.substr(prefix.size())) {
    if (!IsNameLetter(c)) return false;
  }
  return true;
}

void RemoveStaleWorkingFiles(const std::string& folder) {
  const std::string start = IncludeTrailingSeparator(folder.empty() ? "." : folder);
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::string mask = std::string(kWorkingFilePrefix) + "*";
  for (const FindEntry& entry : FindEntries(start, mask)) {
    if (entry.is_directory || entry.is_symlink || !IsWorkingFileName(entry.name)) continue;
    const std::string path = start + entry.name;
    const std::optional<FileStatus> status = StatusOf(path, false);
    if (!status || status->kind != FileKind::kRegular ||
        now - status->modified_ns < std::chrono::nanoseconds(kStaleAfter).count()) {
      continue;
    }
    // Held by nobody: a run at work holds its working file with no sharing.
    const File unheld = File::OpenToReplace(path);
    if (unheld.IsOpen() && unheld.StatusAtOpen().id == status->id) RemoveEntry(path);
  }
}

TempFile::~TempFile() { Remove(); }

TempFile::TempFile(TempFile&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      exists_(std::exchange(other.exists_, false)),
      note_(std::exchange(other.note_, -1)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
    exists_ = std::exchange(other.exists_, false);
    note_ = std::exchange(other.note_, -1);
  }
  return *this;
}

void TempFile::Remove() noexcept {
  file_ = File();
  if (exists_) RemoveEntry(path_);
  Forget();
}

void TempFile::Forget() noexcept {
  exists_ = false;
  ForgetWorkingFile(std::exchange(note_, -1));
}

TempFile TempFile::InFolder(const std::string& folder, std::string_view prefix) {
  TempFile temp;
  const std::string start = IncludeTrailingSeparator(folder).append(prefix);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = start + FreshPart();
    try {
      // An interrupt between the file's making and its note waits for the note, which lets it be removed.
      const DeferInterrupts until_noted;
      File file = File::CreateNew(path, 0600);
      if (!file.IsOpen()) continue;
      temp.file_ = std::move(file);
      temp.path_ = std::move(path);
      temp.exists_ = true;
      temp.note_ = NoteWorkingFile(temp.path_);
    } catch (const EFCreateError&) {
    }
    break;
  }
  return temp;
}

TempFile TempFile::Beside(const std::string& target, const std::string& shown_path) {
  std::string folder = ExtractFilePath(target);
  if (folder.empty()) folder = ".";
  TempFile temp = InFolder(folder, kWorkingFilePrefix);
  temp.file_.ReportAs(shown_path);
  return temp;
}

bool TempFile::RenameNoReplace(const std::string& target) {
  if (!exists_ || platform::RenameNoReplace(path_, target) != RenameResult::kRenamed) return false;
  Forget();
  path_ = target;
  return true;
}

}  // namespace platform
