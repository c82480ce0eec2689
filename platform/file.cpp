// What File does alike on every system: owning its handle, handing it on when moved, taking one over.
#include "platform/file.h"

#include <utility>

namespace platform {

File::~File() { Reset(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      path_(std::move(other.path_)),
      writable_(other.writable_),
      status_(other.status_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Reset();
    handle_ = std::exchange(other.handle_, kNoHandle);
    path_ = std::move(other.path_);
    writable_ = other.writable_;
    status_ = other.status_;
  }
  return *this;
}

File File::Adopt(NativeHandle handle, std::string path, bool writable, const FileStatus& status) {
  File file;
  file.handle_ = handle;
  file.path_ = std::move(path);
  file.writable_ = writable;
  file.status_ = status;
  return file;
}

}  // namespace platform
