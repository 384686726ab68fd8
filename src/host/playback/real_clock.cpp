/*
 * Keeps the PC's time as a mark plus the thread's CPU time since that mark; host work and finished
 * waits set a new mark.
 */
#include "host/playback/real_clock.h"

#include "host/playback/system_time.h"

RealClock::RealClock(int64_t longest_lag, int64_t switched_on_at)
    : longest_lag_ns_(dots_to_nanoseconds(longest_lag)),
      pc_at_mark_(dots_to_nanoseconds(switched_on_at)) {}

int64_t RealClock::pc_time() {
    if (!started_) {
        started_ = true;
        wall_start_ = monotonic_time() - pc_at_mark_;
        cpu_at_mark_ = thread_time();
    }
    if (host_work_depth_ > 0) {
        return pc_at_mark_;
    }
    return pc_at_mark_ + (thread_time() - cpu_at_mark_);
}

int64_t RealClock::now() {
    return nanoseconds_to_dots(pc_time());
}

void RealClock::begin_host_work() {
    // Calls nest: the outermost begin freezes the time and the matching end restarts the CPU
    // count.
    if (host_work_depth_ == 0) {
        pc_at_mark_ = pc_time();
    }
    ++host_work_depth_;
}

void RealClock::end_host_work() {
    if (--host_work_depth_ == 0) {
        cpu_at_mark_ = thread_time();
    }
}

void RealClock::wait_until(int64_t dots) {
    const int64_t due = dots_to_nanoseconds(dots);
    if (pc_time() >= due) {
        return;
    }
    // Negative means early, so the thread sleeps. With a longest lag of 14 ms, being 50 ms late
    // moves wall_start_ on by 36 ms and leaves 14 ms to catch up.
    int64_t past_due = monotonic_time() - wall_start_ - due;
    if (past_due > longest_lag_ns_) {
        // The host stalled (or the watcher paused): the schedule moves on by as much, instead
        // of the PC's time jumping over retraces it never saw.
        wall_start_ += past_due - longest_lag_ns_;
        past_due = longest_lag_ns_;
    }
    if (past_due < 0) {
        sleep_until(wall_start_ + due);
    }
    pc_at_mark_ = due;
    cpu_at_mark_ = thread_time();
}
