#include "host/playback/real_clock.h"

#include <cerrno>
#include <ctime>

namespace {
int64_t to_nanoseconds(const timespec& t) {
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

int64_t read_clock(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return to_nanoseconds(t);
}
} // namespace

RealClock::RealClock(int64_t longest_lag, int64_t switched_on_at)
    : longest_lag_ns_(dots_to_nanoseconds(longest_lag)),
      pc_at_mark_(dots_to_nanoseconds(switched_on_at)) {}

int64_t RealClock::pc_time() {
    if (!started_) {
        started_ = true;
        wall_start_ = read_clock(CLOCK_MONOTONIC) - pc_at_mark_;
        cpu_at_mark_ = read_clock(CLOCK_THREAD_CPUTIME_ID);
    }
    if (host_work_depth_ > 0) {
        return pc_at_mark_;
    }
    return pc_at_mark_ + (read_clock(CLOCK_THREAD_CPUTIME_ID) - cpu_at_mark_);
}

int64_t RealClock::now() {
    return nanoseconds_to_dots(pc_time());
}

void RealClock::begin_host_work() {
    if (host_work_depth_ == 0) {
        pc_at_mark_ = pc_time();
    }
    ++host_work_depth_;
}

void RealClock::end_host_work() {
    if (--host_work_depth_ == 0) {
        cpu_at_mark_ = read_clock(CLOCK_THREAD_CPUTIME_ID);
    }
}

void RealClock::wait_until(int64_t dots) {
    const int64_t due = dots_to_nanoseconds(dots);
    if (pc_time() >= due) {
        return;
    }
    int64_t past_due = read_clock(CLOCK_MONOTONIC) - wall_start_ - due;
    if (past_due > longest_lag_ns_) {
        // The host stalled (or the watcher paused): the schedule moves on by as much, instead
        // of the PC's time jumping over retraces it never saw.
        wall_start_ += past_due - longest_lag_ns_;
        past_due = longest_lag_ns_;
    }
    if (past_due < 0) {
        const int64_t deadline = wall_start_ + due;
        timespec target{};
        target.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
        target.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
        }
    }
    pc_at_mark_ = due;
    cpu_at_mark_ = read_clock(CLOCK_THREAD_CPUTIME_ID);
}
