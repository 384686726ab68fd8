#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"

// The front end's clock as a watcher drives it: paused, time stands and a wait calls `idle` until
// resumed; a step lets time run to the next retrace's start; fast, time moves only as the PC
// waits. Afterwards time goes on from where it stood, so no retrace is skipped. At a speed other
// than 1 each wait takes 1/speed of its time on the front end's clock, while the PC's own work
// still takes what it takes: the PC sees the same retraces, so it makes the same pictures.
class PlaybackClock final : public Clock {
  public:
    PlaybackClock(std::unique_ptr<Clock> paced, std::function<void()> idle);

    int64_t now() override;
    void wait_until(int64_t dots) override;

    void pause();
    void resume();
    bool paused() const { return paused_; }
    // While paused: lets time run to the start of the next retrace not yet granted.
    void step();

    // 1/4 to 4 (or any above 0): how much faster than the front end's clock the PC's time runs.
    void set_speed(double speed) { speed_ = speed; }
    double speed() const { return speed_; }

    void run_fast();
    void end_fast_run();
    bool fast() const { return fast_; }

    // Time goes back to 0 for a new machine, and runs from the moment the machine first looks
    // at it (not while it is being built); paused or fast, the clock stays so.
    void restart();

  private:
    void start_if_new();

    std::unique_ptr<Clock> paced_;
    std::function<void()> idle_;
    bool paused_ = false;
    bool fast_ = false;
    double speed_ = 1.0;
    bool started_ = true;    // the offset is set (since the last restart)
    int64_t offset_ = 0;     // the PC's time is the paced clock's time less this, when it runs
    int64_t stood_at_ = 0;   // the PC's time while paused or fast
    int64_t step_limit_ = 0; // while paused: how far time may run
};

// A clock that answers for another: a machine owns its clock, and the front end's clock
// outlives each machine of a looping run.
class BorrowedClock final : public Clock {
  public:
    explicit BorrowedClock(Clock& clock) : clock_(clock) {}
    int64_t now() override { return clock_.now(); }
    void wait_until(int64_t dots) override { clock_.wait_until(dots); }

  private:
    Clock& clock_;
};
