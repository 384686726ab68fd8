#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"

// The clock the emulated PC runs on in front of a watcher: the front end's own clock (the wall
// clock, a display's refresh, a page's clock), which the watcher can stop, step on by one
// retrace, and run ahead of on virtual time.
//
// - Paused, the PC's time stands still: a wait for a later moment keeps calling `idle` (where
//   the front end takes its events and sleeps a little) until the clock is resumed, and on
//   resume time goes on from where it stood, so no retrace is skipped.
// - A step lets time run to the start of the next retrace and stand still there. The PC waits
//   only for changes of the retrace state, so every wait while paused ends at or before that
//   moment or after it, never across it.
// - Fast, time moves only when the PC waits, as on the virtual clock, until the fast run ends;
//   then time goes on in step with the front end's clock from where it had got to.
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

    void run_fast();
    void end_fast_run();
    bool fast() const { return fast_; }

    // Time goes back to 0 for a new machine; paused or fast, the clock stays so.
    void restart();

  private:
    std::unique_ptr<Clock> paced_;
    std::function<void()> idle_;
    bool paused_ = false;
    bool fast_ = false;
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
