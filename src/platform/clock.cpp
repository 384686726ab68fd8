/*
 * Measures time as the dots elapsed since construction on the monotonic clock, and waits by
 * sleeping until an absolute moment on that same clock.
 */
#include "platform/clock.h"

#include <cerrno>

namespace {
int64_t to_nanoseconds(const timespec& t) {
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}
} // namespace

RealClock::RealClock() {
    clock_gettime(CLOCK_MONOTONIC, &start_);
}

int64_t RealClock::now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return nanoseconds_to_dots(to_nanoseconds(t) - to_nanoseconds(start_));
}

void RealClock::wait_until(int64_t dots) {
    const int64_t deadline = to_nanoseconds(start_) + dots_to_nanoseconds(dots);
    timespec target{};
    target.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    target.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    // The target is absolute, so sleeping again after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}
