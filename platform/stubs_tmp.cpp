// Temporary bodies so that the layer links while the real ones are written.
#include <sys/stat.h>

#include "platform/codepage.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

namespace platform {
namespace msg {
// Only the template is searched, and only once, so a "%s" inside arg is never expanded: "a %s b"
// with "x%s" gives "a x%s b".
std::string FormatMessage(std::string_view text, std::string_view arg) {
  std::string out(text);
  const auto pos = out.find("%s");
  // The 2 is the length of "%s". The check for npos has to come first, since replace throws
  // std::out_of_range for a position past the end.
  if (pos != std::string::npos) out.replace(pos, 2, arg);
  return out;
}
}  // namespace msg
// The base class takes the finished message, while path_ keeps the bare path, so a handler need
// not cut it out of the translated text. The three constructors below work the same way, each with
// its own template.
EFOpenError::EFOpenError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kFOpenError, path)), path_(path) {}
EFCreateError::EFCreateError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kFCreateError, path)), path_(path) {}
EReadError::EReadError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kReadError, path)), path_(path) {}
EWriteError::EWriteError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kWriteError, path)), path_(path) {}
// kFailed, unlike kHeldElsewhere, lets the caller run as if it held the guard.
GuardResult AcquireSingleInstance(const std::string&) { return GuardResult::kFailed; }
std::string SingleInstanceFolder() { return ""; }
bool PreparePrivateFolder(const std::string&) { return false; }
bool MaskMatches(std::string_view, std::string_view) { return false; }
std::vector<FindEntry> FindEntries(const std::string&, const std::string&) { return {}; }
// Compares byte by byte as unsigned values, so "Z" (0x5A) sorts before "a" (0x61). Equal names
// give false, as a sort's ordering requires.
bool NameLess(std::string_view a, std::string_view b) { return a < b; }
bool FileExists(const std::string&) { return false; }
bool DirectoryExists(const std::string&) { return false; }
bool IsSymlink(const std::string&) { return false; }
bool IsReadOnly(const std::string&) { return false; }
void SetNormalAttributes(const std::string&) {}
bool DeleteFile(const std::string&) { return false; }
File::~File() {}
// The source's descriptor becomes -1, so that two objects never refer to the same one.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
// Swapping hands this object's former descriptor and path to other, and leaves both unchanged on
// self-assignment.
File& File::operator=(File&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(path_, other.path_);
  return *this;
}
File File::OpenRead(const std::string& path, ShareMode) { throw EFOpenError(path); }
File File::Create(const std::string& path) { throw EFCreateError(path); }
File File::OpenForWrite(const std::string&) { return File(); }
std::string File::ReadAll() { return {}; }
std::size_t File::Read(char*, std::size_t) { return 0; }
void File::Write(std::string_view) {}
std::int64_t File::Size() const { return 0; }
void File::Sync() {}
void File::Close() {}
void File::Reset() noexcept {}
// An empty optional keeps "no result" apart from 0, which could be read as a real time.
std::optional<std::int64_t> LocalToUtcNanoseconds(const LocalDateTime&) { return std::nullopt; }
bool SetFileTimes(const File&, std::optional<std::int64_t>, std::optional<std::int64_t>) { return false; }
std::optional<FileTimes> GetFileTimes(const std::string&) { return std::nullopt; }
std::string ExtractFileDir(std::string_view) { return {}; }
std::string ExtractFilePath(std::string_view) { return {}; }
std::string ExtractFileName(std::string_view) { return {}; }
std::string ExtractFileExt(std::string_view) { return {}; }
std::string ChangeFileExt(std::string_view, std::string_view) { return {}; }
std::string IncludeTrailingSeparator(std::string_view) { return {}; }
std::string ExpandLongPath(const std::string& arg) { return arg; }
std::string ExpandLongPath(const std::string& arg, const std::string&) { return arg; }
std::string ProgramFolder() { return {}; }
// Bytes are copied unchanged in both directions. ASCII has the same codes in both encodings ("A"
// is 0x41), and a round trip returns its input.
std::string Utf8ToCp932(std::string_view utf8) { return std::string(utf8); }
std::string Cp932ToUtf8(std::string_view cp932) { return std::string(cp932); }
}  // namespace platform
