// Work on the items of a walk done ahead of it on a second thread: while the calling thread finishes one
// item, the second prepares the next few, in the walk's own order.
//
// The calling thread takes the results in order, one per item, and does everything that records, reports
// or decides there; the second thread only prepares, and holds at most depth results that were not taken
// yet, so that memory stays bounded. A preparation that throws yields a default Result, which must mean
// "not prepared: do this item on the calling thread". While a Pause lives, no preparation runs, so that the
// calling thread can do an item the whole way itself without meeting the second thread's work on the files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace batch {

template <typename Result>
class WorkAhead {
 public:
  // Prepares one item, given its position in the walk.
  using Prepare = std::function<Result(std::size_t position)>;

  // Starts the second thread, which prepares the positions 0 to count - 1 in order, at most depth of them
  // ahead of what was taken.
  WorkAhead(std::size_t count, std::size_t depth, Prepare prepare)
      : count_(count), depth_(depth), prepare_(std::move(prepare)), thread_([this] { Run(); }) {}
  // Stops the second thread after the preparation it is in and drops the results not taken.
  ~WorkAhead() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  // Returns the result of the next position, waiting for it.
  Result Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty(); });
    Result result = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return result;
  }

  // Holds the second thread back while the returned lock lives: the preparation under way ends first.
  std::unique_lock<std::mutex> Pause() { return std::unique_lock<std::mutex>(gate_); }

 private:
  // The second thread's walk.
  void Run() {
    for (std::size_t position = 0; position < count_; ++position) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || ready_.size() < depth_; });
        if (stop_) return;
      }
      Result result;
      {
        const std::lock_guard<std::mutex> paused(gate_);
        try {
          result = prepare_(position);
        } catch (...) {
          // The calling thread does the item itself and meets whatever it throws there, in its turn.
          result = Result();
        }
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ready_.push_back(std::move(result));
      }
      changed_.notify_all();
    }
  }

  const std::size_t count_;
  const std::size_t depth_;
  const Prepare prepare_;
  // Guards ready_ and stop_; changed_ tells either thread that they changed.
  std::mutex mutex_;
  std::condition_variable changed_;
  // Results prepared and not yet taken, in walk order.
  std::deque<Result> ready_;
  // Set when the walk ends early.
  bool stop_ = false;
  // Held by the second thread while it prepares, and by a Pause.
  std::mutex gate_;
  // Started last, once every member it uses exists.
  std::thread thread_;
};

}  // namespace batch
