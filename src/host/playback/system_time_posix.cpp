/*
 * Reads the POSIX clocks as whole nanoseconds and sleeps to an absolute time.
 */
#include "host/playback/system_time.h"

#include <cerrno>
#include <ctime>

namespace {
int64_t read_clock(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}
} // namespace

int64_t monotonic_time() {
    return read_clock(CLOCK_MONOTONIC);
}

int64_t thread_time() {
    return read_clock(CLOCK_THREAD_CPUTIME_ID);
}

void sleep_until(int64_t deadline) {
    timespec target{};
    target.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    target.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    // A signal ends the sleep early with EINTR; the target is absolute, so waiting again does not
    // lengthen it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}
