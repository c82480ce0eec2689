// A state folder of the test program's own, so that no test leaves journals of writes in place, or the
// folders that hold them, in the real home.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/temp_dir.h"

namespace testsupport {

// Points XDG_STATE_HOME at a temporary folder for the whole test program; register it once per program.
class PrivateStateHome : public testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    setenv("XDG_STATE_HOME", dir_->path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    dir_.reset();
  }

 private:
  std::unique_ptr<TempDir> dir_;
};

}  // namespace testsupport
