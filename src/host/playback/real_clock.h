#pragma once
#include <cstdint>

#include "platform/clock.h"

// The wall clock as a PC of its own would meet it: its time runs with its thread's CPU time, less
// the host's work, and a wait sleeps to an absolute schedule that a stall longer than
// `longest_lag` moves on (docs/architecture.md, real time). Used from the PC's thread only.
class RealClock final : public Clock {
  public:
    // The PC is switched on, at dot `switched_on_at`, when it first looks at the time: setting it
    // up costs it none.
    explicit RealClock(int64_t longest_lag = DOT_CLOCK_HZ / 70, int64_t switched_on_at = 0);
    int64_t now() override;
    void wait_until(int64_t dots) override;
    // What the host does on the PC's thread between these is no time of the PC's.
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
