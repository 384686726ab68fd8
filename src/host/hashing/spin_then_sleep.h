#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// A wait for a condition that comes true within microseconds: the waiter looks for a while
// before it sleeps, since waking a sleeper costs the waker a system call it cannot spare a frame.
// The condition is read and written as sequentially consistent atomics, with a notify after the
// write: a waiter counts itself asleep, then looks once more, so one of the two sees the other.
class SpinThenSleep {
  public:
    void wait(const std::function<bool()>& ready, int64_t spin_ns);
    // Wakes one sleeper if fewer than `wanted` waiters are looking.
    void notify_one(int64_t wanted = 1);
    void notify_all();

  private:
    std::atomic<int> looking_{0};
    std::atomic<int> sleeping_{0};
    std::mutex mutex_;
    std::condition_variable woken_;
};
