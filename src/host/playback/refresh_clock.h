#pragma once
#include <functional>

#include "platform/clock.h"

// A clock whose retraces are the display's refreshes: time stands still while the show works
// and jumps to the next retrace when `wait_for_refresh` returns (a present that waits for the
// display's vertical sync), so the show runs at the screen's rate, in step with it.
class RefreshClock final : public Clock {
  public:
    explicit RefreshClock(std::function<void()> wait_for_refresh)
        : wait_for_refresh_(std::move(wait_for_refresh)) {}

    int64_t now() override { return now_; }
    void wait_until(int64_t dots) override;

  private:
    std::function<void()> wait_for_refresh_;
    int64_t now_ = 0;
};
