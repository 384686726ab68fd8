#include "host/web/page_clock.h"

#include <cmath>

#include "host/web/page_bridge.h"

namespace {
// How long the PC keeps the browser waiting at most: less than an animation frame.
constexpr double TURN_MS = 12;

// Whole milliseconds and the rest apart: a double holds whole nanoseconds exactly only up
// to about 104 days.
int64_t dots_at(double ms) {
    const double whole = std::floor(ms);
    return nanoseconds_to_dots(static_cast<int64_t>(whole) * 1'000'000 +
                               static_cast<int64_t>((ms - whole) * 1e6));
}
double ms_at(int64_t dots) {
    return static_cast<double>(dots_to_nanoseconds(dots)) / 1e6;
}
} // namespace

void PageClock::take_turn_if_due() {
    if (page_monotonic_ms() - last_turn_ms_ >= TURN_MS) {
        leaving();
        page_yield();
        resumed();
    }
}

void PageClock::leaving() {
    if (before_turn) {
        before_turn();
    }
}

void PageClock::resumed() {
    last_turn_ms_ = page_monotonic_ms();
    if (on_resume) {
        on_resume();
    }
}

int64_t PageRealClock::now() {
    return dots_at(page_show_time_ms());
}

void PageRealClock::wait_until(int64_t dots) {
    if (now() >= dots) {
        take_turn_if_due(); // the show is behind: time has moved on without a wait
        return;
    }
    leaving();
    page_wait_until_ms(ms_at(dots));
    resumed();
}

void PageVirtualClock::wait_until(int64_t dots) {
    if (dots > now_) {
        now_ = dots;
    }
    take_turn_if_due();
}
