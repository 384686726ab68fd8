/*
 * Lets a thread wait by polling first and by sleeping on a condition variable after that. A waiter
 * counts itself as looking, then as sleeping, and the notifiers read those counts to avoid the
 * mutex when nobody sleeps. `ready` runs many times, and under the mutex once the waiter sleeps,
 * so it must be quick and must not notify the same object.
 */
#include "host/hashing/spin_then_sleep.h"

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
void pause_briefly() {
#if defined(__SSE2__)
    _mm_pause(); // spares the other thread of a shared core, and the memory bus
#endif
}

bool spin(const std::function<bool()>& ready, int64_t spin_ns) {
    const auto spin_until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(spin_ns);
    for (int look = 1;; ++look) {
        pause_briefly();
        if (ready()) {
            return true;
        }
        // The clock is read at every 64th look only, so a spin can overrun its time slightly.
        if (look % 64 == 0 && std::chrono::steady_clock::now() >= spin_until) {
            return false;
        }
    }
}
} // namespace

void SpinThenSleep::wait(const std::function<bool()>& ready, int64_t spin_ns) {
    if (ready()) {
        return;
    }
    looking_.fetch_add(1);
    if (spin(ready, spin_ns)) {
        looking_.fetch_sub(1);
        return;
    }
    std::unique_lock lock(mutex_);
    // Counted asleep before `wait` tests `ready` again: a notifier that misses the count made its
    // write early enough for that test to see it.
    sleeping_.fetch_add(1);
    looking_.fetch_sub(1);
    woken_.wait(lock, ready);
    sleeping_.fetch_sub(1);
}

void SpinThenSleep::notify_one(int64_t wanted) {
    if (looking_.load() < wanted && sleeping_.load() > 0) {
        // Taking the mutex keeps the notification from falling between a waiter's last test and
        // its sleep, where it would be lost.
        const std::lock_guard lock(mutex_);
        woken_.notify_one();
    }
}

void SpinThenSleep::notify_all() {
    if (sleeping_.load() > 0) {
        const std::lock_guard lock(mutex_);
        woken_.notify_all();
    }
}
