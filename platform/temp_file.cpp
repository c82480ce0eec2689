// Working files: their names, their creation and their removal, the same on every system.
#include "platform/temp_file.h"

#include <random>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The characters of the fresh part of a working file's name, and its length.
constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kFreshLength = 6;
// How many fresh names are tried before the folder counts as taking no new file.
constexpr int kNameAttempts = 100;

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

TempFile::~TempFile() { Remove(); }

TempFile::TempFile(TempFile&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      exists_(std::exchange(other.exists_, false)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
    exists_ = std::exchange(other.exists_, false);
  }
  return *this;
}

void TempFile::Remove() noexcept {
  file_ = File();
  if (exists_) RemoveEntry(path_);
  exists_ = false;
}

TempFile TempFile::InFolder(const std::string& folder, std::string_view prefix) {
  TempFile temp;
  const std::string start = IncludeTrailingSeparator(folder).append(prefix);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = start + FreshPart();
    try {
      File file = File::CreateNew(path, 0600);
      if (!file.IsOpen()) continue;
      temp.file_ = std::move(file);
      temp.path_ = std::move(path);
      temp.exists_ = true;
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
  path_ = target;
  exists_ = false;
  return true;
}

}  // namespace platform
