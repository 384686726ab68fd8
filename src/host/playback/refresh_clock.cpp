#include "host/playback/refresh_clock.h"

#include "platform/video_card.h"

void RefreshClock::wait_until(int64_t dots) {
    // Every retrace that begins on the way is one refresh of the display.
    int64_t retrace = now_ < RETRACE_START_DOT ? 0 : (now_ - RETRACE_START_DOT) / DOTS_PER_FRAME;
    for (;; ++retrace) {
        const int64_t start = retrace_start(retrace);
        if (start <= now_) {
            continue;
        }
        if (start > dots) {
            break;
        }
        wait_for_refresh_();
        now_ = start;
    }
    if (dots > now_) {
        now_ = dots;
    }
}
