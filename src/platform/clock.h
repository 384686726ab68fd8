#pragma once
#include <cstdint>
#include <ctime>

// Time of the emulated PC in dots of the VGA's 25.175 MHz pixel clock.
constexpr int64_t DOT_CLOCK_HZ = 25'175'000;

constexpr int64_t dots_to_nanoseconds(int64_t dots) {
    return dots * 40'000 / 1'007;
}
constexpr int64_t nanoseconds_to_dots(int64_t ns) {
    return ns * 1'007 / 40'000;
}

class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t now() = 0;
    // Returns once `now()` has reached `dots` (at once if it has already).
    virtual void wait_until(int64_t dots) = 0;
};

// Time moves only when the PC waits: every run gives the same frames, as fast as the host can.
class VirtualClock final : public Clock {
  public:
    int64_t now() override { return now_; }
    void wait_until(int64_t dots) override {
        if (dots > now_) {
            now_ = dots;
        }
    }

  private:
    int64_t now_ = 0;
};

// The wall clock, as a PC of its own would meet it. While the program works, the PC's time
// runs with its thread's CPU time, so that what the host takes from it is not the PC's: the
// host's own work on the thread (between `begin_host_work` and `end_host_work`), other
// processes, a late wake from a sleep. A wait brings the PC's time to the dot it waits for,
// on an absolute schedule of the wall clock: it sleeps until the dot is due, or not at all
// when the wall clock is past it already, which makes up for what the host took. The PC falls
// behind the wall clock by `longest_lag` at most: a longer stall of the host (or a pause of
// the clock above this one) moves the schedule on by as much, as a PC that was stopped and
// started again would see it. The PC is switched on when it first looks at the time, so that
// setting it up costs it none. Used from one thread, the PC's.
class RealClock final : public Clock {
  public:
    explicit RealClock(int64_t longest_lag = DOT_CLOCK_HZ / 70);
    int64_t now() override;
    void wait_until(int64_t dots) override;
    void begin_host_work();
    void end_host_work();

  private:
    int64_t pc_time(); // nanoseconds

    int64_t longest_lag_ns_;
    bool started_ = false;
    int64_t wall_start_ = 0;  // the wall clock's nanoseconds when the PC was switched on
    int64_t pc_at_mark_ = 0;  // the PC's nanoseconds at the last mark
    int64_t cpu_at_mark_ = 0; // the thread's CPU nanoseconds then
    int host_work_depth_ = 0;
};
