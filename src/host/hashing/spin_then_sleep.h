#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Threads that wait for a condition another thread makes true, usually within microseconds.
// A waiter looks again and again for a while before it sleeps, and the thread that makes the
// condition true wakes a sleeper only when too few are still looking: waking a sleeping thread
// costs the waking one a system call, which a thread that is to keep pace with the show cannot
// afford on every frame.
//
// The condition must read, and whoever makes it true must write, sequentially consistent
// atomics (the default order), and must call `notify_one` or `notify_all` after the write. A waiter
// counts itself asleep before it stops counting as looking and then looks at the condition once
// more, so that either it sees the write or the writer sees it asleep.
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
