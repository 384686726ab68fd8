#pragma once
#include <cstdint>

// Time of the emulated PC in dots of the VGA's 25.175 MHz pixel clock.
constexpr int64_t DOT_CLOCK_HZ = 25'175'000;

// 1007 dots are exactly 40 µs. Whole periods and the rest are converted apart, so that no
// product overflows: the result is exact (rounded towards zero) whenever it fits.
constexpr int64_t dots_to_nanoseconds(int64_t dots) {
    return dots / 1'007 * 40'000 + dots % 1'007 * 40'000 / 1'007;
}
constexpr int64_t nanoseconds_to_dots(int64_t ns) {
    return ns / 40'000 * 1'007 + ns % 40'000 * 1'007 / 40'000;
}

// What the devices see of time. Which clock runs the PC (virtual time, the wall clock, a
// display's refresh) is the host's choice.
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
