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

// Wall-clock time from the machine's start, on an absolute schedule; waiting sleeps.
class RealClock final : public Clock {
  public:
    RealClock();
    int64_t now() override;
    void wait_until(int64_t dots) override;

  private:
    timespec start_{};
};
