/*
 * Maps the paced clock's time to the PC's time by one offset. While paused or fast the time is
 * `stood_at_` instead, and each return to running computes the offset anew from it, so that time
 * goes on without a jump. `idle_` may change the mode, so a paused wait looks at everything again
 * after it.
 */
#include "host/playback/playback_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/video_card.h"

namespace {
int64_t next_retrace_start_after(int64_t dots) {
    // Strictly after: exactly at RETRACE_START_DOT the result is retrace 1, not 0.
    const int64_t retrace =
        dots < RETRACE_START_DOT ? 0 : (dots - RETRACE_START_DOT) / DOTS_PER_FRAME + 1;
    return retrace_start(retrace);
}
} // namespace

PlaybackClock::PlaybackClock(std::unique_ptr<Clock> paced, std::function<void()> idle)
    : paced_(std::move(paced)), idle_(std::move(idle)) {}

void PlaybackClock::start_if_new() {
    if (!started_) {
        started_ = true;
        offset_ = paced_->now() - stood_at_;
    }
}

int64_t PlaybackClock::now() {
    if (paused_ || fast_) {
        return stood_at_;
    }
    start_if_new();
    return paced_->now() - offset_;
}

void PlaybackClock::wait_until(int64_t dots) {
    for (;;) {
        if (paused_) {
            if (dots <= stood_at_) {
                return;
            }
            // Within a granted step time jumps straight to the end of the wait, unpaced.
            if (dots <= step_limit_) {
                stood_at_ = dots;
                return;
            }
            idle_();
            continue;
        }
        if (fast_) {
            // A wait for a moment already past must not turn time back.
            stood_at_ = std::max(stood_at_, dots);
            return;
        }
        start_if_new();
        if (speed_ == 1.0) {
            paced_->wait_until(dots + offset_);
            return;
        }
        // The rest of the wait, shortened or stretched; the PC's time is `dots` at its end.
        const int64_t paced_now = paced_->now();
        const int64_t left = dots - (paced_now - offset_);
        if (left <= 0) {
            return;
        }
        const auto scaled = static_cast<int64_t>(std::ceil(static_cast<double>(left) / speed_));
        paced_->wait_until(paced_now + scaled);
        // At speed 2, with the PC at 400 and the paced clock at 5000, a wait until 1000 leaves
        // 600, scaled to 300. It ends at 5300, and the offset becomes 4300, so that `now` gives
        // 1000.
        offset_ = paced_now + scaled - dots;
        return;
    }
}

void PlaybackClock::pause() {
    if (paused_) {
        return;
    }
    // Read before `paused_` is set, after which `now` would only give the old `stood_at_`.
    stood_at_ = now();
    step_limit_ = stood_at_;
    paused_ = true;
}

void PlaybackClock::resume() {
    if (!paused_) {
        return;
    }
    paused_ = false;
    // In a fast run `stood_at_` still holds the time; `end_fast_run` sets the offset later.
    if (!fast_) {
        offset_ = paced_->now() - stood_at_;
        started_ = true;
    }
}

void PlaybackClock::step() {
    if (paused_) {
        // Starting from the limit lets steps add up: two in a row grant two retraces.
        step_limit_ = next_retrace_start_after(std::max(stood_at_, step_limit_));
    }
}

void PlaybackClock::run_fast() {
    if (fast_) {
        return;
    }
    stood_at_ = now();
    fast_ = true;
}

void PlaybackClock::end_fast_run() {
    if (!fast_) {
        return;
    }
    fast_ = false;
    if (!paused_) {
        offset_ = paced_->now() - stood_at_;
        started_ = true;
    }
}

void PlaybackClock::restart() {
    stood_at_ = 0;
    step_limit_ = 0;
    // Leaves the offset to the first `now` or wait that runs paced.
    started_ = false;
}
