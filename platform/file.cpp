// What File does alike on every system: owning its handle, and handing it on when moved.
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

}  // namespace platform
