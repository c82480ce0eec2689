// The platform layer's exceptions and the message formatting they share.
#include "platform/errors.h"

#include "platform/messages.h"

namespace platform {

namespace msg {

// Puts arg in place of the first "%s" only and copies it verbatim, so a path that itself holds
// "%s" or other percent signs is not expanded again; a text without "%s" comes back unchanged and
// arg is dropped.
std::string FormatMessage(std::string_view text, std::string_view arg) {
  std::string out(text);
  const std::size_t pos = out.find("%s");
  if (pos != std::string::npos) out.replace(pos, 2, arg);
  return out;
}

}  // namespace msg

// The message is fixed here, at construction; path_ keeps the bare path so that a handler need not
// parse what().
EFOpenError::EFOpenError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kFOpenError, path)), path_(path) {}

EFCreateError::EFCreateError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kFCreateError, path)), path_(path) {}

EReadError::EReadError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kReadError, path)), path_(path) {}

EWriteError::EWriteError(const std::string& path)
    : std::runtime_error(msg::FormatMessage(msg::kWriteError, path)), path_(path) {}

namespace {

// Returns one flush-failure line per path.
std::string FlushMessage(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    // The break goes in front of each later line, so two paths give one "\n" between them and none
    // at the end; an empty list gives an empty text.
    if (!text.empty()) text += '\n';
    text += msg::FormatMessage(msg::kFlushError, path);
  }
  return text;
}

}  // namespace

EFlushError::EFlushError(const std::vector<std::string>& paths)
    : std::runtime_error(FlushMessage(paths)), paths_(paths) {}

}  // namespace platform
