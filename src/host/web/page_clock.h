#pragma once
#include <cstdint>
#include <functional>

#include "platform/clock.h"

// The clocks of the emulated PC in a page. A page cannot block: where the PC waits, control goes
// back to the browser, which resumes the wait later. `before_turn` runs each time control is
// about to go, since the browser draws only while it has it; `on_resume` each time it comes
// back, since only then can the page have taken input.
class PageClock : public Clock {
  public:
    std::function<void()> before_turn;
    std::function<void()> on_resume;

    // Hands the browser a turn when it has had none for about an animation frame, however busy
    // the PC is (on the virtual clock, on a machine too slow for the show's 70 Hz, or while
    // the PC runs ahead of this clock), so that the page still draws and takes keys.
    void take_turn_if_due();

  protected:
    // Control is about to go to the browser.
    void leaving();
    // Control came back from the browser.
    void resumed();

  private:
    double last_turn_ms_ = 0;
};

// Retraces at 70 Hz of the page's monotonic clock. The page stops the show's time while it is
// hidden, so the show pauses there and resumes where it was.
class PageRealClock final : public PageClock {
  public:
    int64_t now() override;
    void wait_until(int64_t dots) override;
};

// Time moves only when the PC waits, as fast as the browser allows: every run gives the same
// frames. Control goes back to the browser every few milliseconds of work, so that the page
// draws and takes keys meanwhile.
class PageVirtualClock final : public PageClock {
  public:
    int64_t now() override { return now_; }
    void wait_until(int64_t dots) override;

  private:
    int64_t now_ = 0;
};
