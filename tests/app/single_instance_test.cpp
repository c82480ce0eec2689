// The single-instance guard with real copies of the built program: a second copy ends at once with exit
// code 0 while the first runs, and a killed copy does not keep the next one from starting. A lone --help
// or --version is answered whether or not a copy runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/messages.h"
#include "tests/support/temp_dir.h"
#include "zorvan/version.h"

namespace {

namespace fs = std::filesystem;

// Returns whether the process pid holds a whole-file lock (flock) on the file at path, as /proc/locks
// tells; reading it takes no lock of its own, so it cannot disturb the copy being watched.
bool HoldsLock(qint64 pid, const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("FLOCK") != std::string::npos &&
        line.find(" " + std::to_string(pid) + " ") != std::string::npos &&
        line.find(inode) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("ZORVAN_BUILD_DIR");
    if (build == nullptr) GTEST_SKIP() << "ZORVAN_BUILD_DIR is not set";
    program_ = QString::fromLocal8Bit(build) + "/app/zorvan";
    if (!fs::exists(program_.toStdString())) GTEST_SKIP() << "the program is not built";
    // A runtime folder of the test's own keeps the guard apart from any copy that a user runs.
    chmod(runtime_.path().c_str(), 0700);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.path()));
    env_.insert("QT_QPA_PLATFORM", "offscreen");
  }

  void TearDown() override {
    for (auto& process : running_) {
      process->kill();
      process->waitForFinished(10000);
    }
  }

  // Starts a copy of the program with these arguments.
  QProcess* Start(const QStringList& args = {}) {
    running_.push_back(std::make_unique<QProcess>());
    QProcess* process = running_.back().get();
    process->setProcessEnvironment(env_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program_, args);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  }

  // Waits until process holds the guard (true) or ends or 30 seconds pass (false).
  bool WaitForGuard(QProcess* process) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && process->state() == QProcess::Running) {
      if (HoldsLock(process->processId(), runtime_ / "OneCopyMutex")) return true;
      QThread::msleep(50);
    }
    return false;
  }

  testsupport::TempDir runtime_;
  QString program_;
  QProcessEnvironment env_;
  std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(SingleInstanceTest, SecondCopyEndsAtOnceAndAKilledCopyBlocksNothing) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitForGuard(first));

  QProcess* second = Start();
  ASSERT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);

  // Killed, the first copy leaves its lock to the kernel, which drops it: the next copy starts normally.
  first->kill();
  ASSERT_TRUE(first->waitForFinished(10000));
  QProcess* third = Start();
  EXPECT_TRUE(WaitForGuard(third));
  EXPECT_FALSE(third->waitForFinished(1000));
}

TEST_F(SingleInstanceTest, LoneHelpOrVersionIsAnsweredAlsoWhileACopyRuns) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitForGuard(first));
  struct Case {
    QStringList args;
    std::string out;  // standard output of a copy that ends with exit code 0
  };
  const Case cases[] = {
      {{"--version"}, std::string("zorvan ") + zorvan::kVersion + "\n"},
      {{"--help"}, app::msg::kProgramHelp},
      {{"--version", "a.txt"}, ""},  // paths for the running copy's guard to turn away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess* copy = Start(c.args);
    ASSERT_TRUE(copy->waitForFinished(30000));
    EXPECT_EQ(copy->exitCode(), 0);
    EXPECT_EQ(copy->readAllStandardOutput().toStdString(), c.out);
  }
  EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
