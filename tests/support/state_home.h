// A state folder of the test program's own, so that no test leaves journals of writes in place, or the
// folders that hold them, in the real home.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

// Points the state folder's base (XDG_STATE_HOME, on Windows LOCALAPPDATA) at a temporary folder for the
// whole test program; register it once per program.
class PrivateStateHome : public testing::Environment {
 public:
#ifdef _WIN32
  static constexpr char kVariable[] = "LOCALAPPDATA";
#else
  static constexpr char kVariable[] = "XDG_STATE_HOME";
#endif
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    SetEnvironment(kVariable, dir_->path().c_str());
  }
  void TearDown() override {
    SetEnvironment(kVariable, nullptr);
    dir_.reset();
  }

 private:
  std::unique_ptr<TempDir> dir_;
};

// Points the state folder's base at a fresh temporary folder of its own while it lives, and back at what it
// was afterwards: for tests that need a store nobody else has written into.
class ScopedStateHome {
 public:
  ScopedStateHome() {
    if (const char* old = std::getenv(PrivateStateHome::kVariable)) old_ = old;
    SetEnvironment(PrivateStateHome::kVariable, dir_.path().c_str());
  }
  ~ScopedStateHome() { SetEnvironment(PrivateStateHome::kVariable, old_ ? old_->c_str() : nullptr); }
  ScopedStateHome(const ScopedStateHome&) = delete;
  ScopedStateHome& operator=(const ScopedStateHome&) = delete;

  // The folder that stands for the state folder's base.
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace testsupport
