#pragma once
#include <cstdint>

#include "platform/clock.h"

// The wall clock, as a PC of its own would meet it. While the program works, the PC's time
// runs with its thread's CPU time, so that what the host takes from it is not the PC's: the
// host's own work on the thread (between `begin_host_work` and `end_host_work`), other
// processes, a late wake from a sleep. A wait brings the PC's time to the dot it waits for,
// on an absolute schedule of the wall clock: it sleeps until the dot is due, or not at all
// when the wall clock is past it already, which makes up for what the host took. The PC falls
// behind the wall clock by `longest_lag` at most: a longer stall of the host (or a pause of
// the clock above this one) moves the schedule on by as much, as a PC that was stopped and
// started again would see it. The PC is switched on when it first looks at the time (at dot
// `switched_on_at`), so that setting it up costs it none. Used from one thread, the PC's.
class RealClock final : public Clock {
  public:
    explicit RealClock(int64_t longest_lag = DOT_CLOCK_HZ / 70, int64_t switched_on_at = 0);
    int64_t now() override;
    void wait_until(int64_t dots) override;
    void begin_host_work();
    void end_host_work();

  private:
    int64_t pc_time(); // nanoseconds

    int64_t longest_lag_ns_;
    bool started_ = false;
    int64_t wall_start_ = 0;  // the wall clock's nanoseconds at the PC's nanosecond 0
    int64_t pc_at_mark_ = 0;  // the PC's nanoseconds at the last mark
    int64_t cpu_at_mark_ = 0; // the thread's CPU nanoseconds then
    int host_work_depth_ = 0;
};
