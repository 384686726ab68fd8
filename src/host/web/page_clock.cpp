#include "host/web/page_clock.h"

#include "host/web/page_bridge.h"

namespace {
// How long the virtual clock keeps the browser waiting at most: about one animation frame.
constexpr double VIRTUAL_TURN_MS = 12;

int64_t dots_at(double ms) {
    return nanoseconds_to_dots(static_cast<int64_t>(ms * 1e6));
}
double ms_at(int64_t dots) {
    return static_cast<double>(dots_to_nanoseconds(dots)) / 1e6;
}
} // namespace

int64_t PageRealClock::now() {
    return dots_at(page_show_time_ms());
}

void PageRealClock::wait_until(int64_t dots) {
    if (now() >= dots) {
        return;
    }
    page_wait_until_ms(ms_at(dots));
    resumed();
}

void PageVirtualClock::wait_until(int64_t dots) {
    if (dots > now_) {
        now_ = dots;
    }
    if (page_monotonic_ms() - last_turn_ms_ >= VIRTUAL_TURN_MS) {
        page_yield();
        last_turn_ms_ = page_monotonic_ms();
        resumed();
    }
}
