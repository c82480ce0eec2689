#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/later_close.h"

namespace platform {
namespace {

// Freeing is mostly waiting for the device, so the closers are many more than the cores: with discard
// on a virtual disk, 10,000 small files took 1.5 s of waiting with 2 closers and 1.2 s with 16, where
// 32 gained nothing more. The cap on waiting files keeps well below the usual limit of 1,024
// descriptors.
constexpr std::size_t kClosers = 16;
constexpr std::size_t kMostWaiting = 64;
// How many files a closer takes at once. 10,000 small files: 24,000 switches of threads with one at a
// time, 11,000 with 8, and 15% less processor time.
constexpr std::size_t kBatch = 8;

// What a closer does for one item: closes fd, or else runs work.
struct LaterItem {
  int fd = -1;
  std::function<void()> work;
};

// The closers are detached threads and their state is never destroyed, so that exiting with closers
// still asleep is safe. A fork keeps only the forking thread: the child starts with no closers and no
// waiting files (the parent's closers close the parent's descriptors).
class Closers {
 public:
  Closers() { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }

  void Add(LaterItem item) {
    std::unique_lock lock(mutex_);
    if (live_ < kClosers && busy_ + waiting_.size() >= live_) {
      try {
        std::thread([this] { Run(); }).detach();
        ++live_;
      } catch (const std::system_error&) {
        // Without any closer the caller closes the file itself, as it would without helpers.
        if (live_ == 0) {
          lock.unlock();
          Do(item);
          return;
        }
      }
    }
    wake_caller_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    waiting_.push_back(std::move(item));
    // A closer at work looks at the queue again when it is done, so while one is, closers are woken a
    // batch at a time rather than once a file: on a virtual machine every wake costs a switch of threads.
    if (busy_ == 0 || waiting_.size() >= kBatch) wake_closers_.notify_one();
  }

  void WaitForAll() {
    std::unique_lock lock(mutex_);
    wake_closers_.notify_all();
    wake_caller_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    ++started_;
    wake_caller_.notify_all();
    for (;;) {
      wake_closers_.wait(lock, [this] { return !waiting_.empty(); });
      LaterItem items[kBatch];
      std::size_t taken = 0;
      for (; taken < kBatch && !waiting_.empty(); ++taken) {
        items[taken] = std::move(waiting_.front());
        waiting_.pop_front();
      }
      ++busy_;
      lock.unlock();
      for (std::size_t i = 0; i < taken; ++i) Do(items[i]);
      lock.lock();
      --busy_;
      wake_caller_.notify_all();
    }
  }

  static void Do(LaterItem& item) {
    if (item.work) {
      item.work();
      item.work = nullptr;
    } else {
      close(item.fd);
    }
  }

  // A closer that is still starting may hold a lock of the memory allocator, which the child would
  // inherit locked; so a fork waits until every closer has started, and holds the mutex through it.
  static void BeforeFork() {
    Closers& self = The();
    std::unique_lock lock(self.mutex_);
    self.wake_caller_.wait(lock, [&self] { return self.started_ == self.live_; });
    lock.release();
  }
  static void AfterForkInParent() { The().mutex_.unlock(); }
  static void AfterForkInChild() {
    Closers& self = The();
    // The parent's closers are gone here and may be counted as waiters: fresh objects, not unlocking.
    new (&self.mutex_) std::mutex();
    new (&self.wake_closers_) std::condition_variable();
    new (&self.wake_caller_) std::condition_variable();
    self.waiting_.clear();
    self.busy_ = 0;
    self.live_ = 0;
    self.started_ = 0;
  }

 public:
  static Closers& The() {
    static Closers* const closers = new Closers();
    return *closers;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_closers_;
  std::condition_variable wake_caller_;
  std::deque<LaterItem> waiting_;
  std::size_t busy_ = 0;
  std::size_t live_ = 0;
  std::size_t started_ = 0;  // closers that have reached their loop
};

}  // namespace

void CloseLater(File file) {
  const int fd = static_cast<int>(file.ReleaseHandle());
  if (fd >= 0) Closers::The().Add(LaterItem{fd, nullptr});
}

void DoLater(std::function<void()> work) {
  if (work) Closers::The().Add(LaterItem{-1, std::move(work)});
}

void WaitForLaterCloses() { Closers::The().WaitForAll(); }

void RemoveFileLater(const std::string& path) {
  // Held open while its name goes, the file is freed by the last close, which a closer makes.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool removed = unlink(path.c_str()) == 0;
  if (fd < 0) return;
  if (removed) {
    Closers::The().Add(LaterItem{fd, nullptr});
  } else {
    close(fd);
  }
}

}  // namespace platform
