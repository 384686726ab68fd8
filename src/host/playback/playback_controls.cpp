/*
 * Turns the watcher's keys and seeks into calls on a clock it borrows and into two pending marks:
 * fast_until_, the scan-out where a fast run ends, and pause_at_, the one where a pause falls. The
 * constructor, seek() and act() set the marks; reached(), called with each scan-out's number,
 * clears those that are due and switches the clock. Both marks can name the same scan-out, which
 * is how a paused watcher stays paused across a seek.
 */
#include "host/playback/playback_controls.h"

#include <algorithm>

#include "host/image/playback_overlay.h"

namespace {
// Both comparisons are strict, so an unlisted speed moves to its neighbour: 1.5 gives 2.0 or 1.0.
// At either end the speed comes back unchanged.
double next_speed(double speed, bool faster) {
    if (faster) {
        for (const double listed : PLAYBACK_SPEEDS) {
            if (listed > speed) {
                return listed;
            }
        }
        return speed;
    }
    for (auto listed = std::rbegin(PLAYBACK_SPEEDS); listed != std::rend(PLAYBACK_SPEEDS);
         ++listed) {
        if (*listed < speed) {
            return *listed;
        }
    }
    return speed;
}
} // namespace

PlaybackControls::PlaybackControls(PlaybackClock& clock, PlaybackSettings settings)
    : clock_(clock), settings_(std::move(settings)), fast_until_(settings_.seek) {
    clock_.set_speed(settings_.speed);
    if (settings_.start_paused) {
        pause_at_ = settings_.seek.value_or(0);
    }
    if (fast_until_) {
        clock_.run_fast();
    }
}

bool PlaybackControls::reached(int64_t index) {
    if (fast_until_ && index >= *fast_until_) {
        fast_until_.reset();
        clock_.end_fast_run();
    }
    if (pause_at_ && index >= *pause_at_) {
        pause_at_.reset();
        clock_.pause();
    }
    return !fast_until_;
}

int64_t PlaybackControls::within_run(int64_t target) const {
    target = std::max<int64_t>(target, 0);
    if (settings_.last_scan_out) {
        target = std::min(target, *settings_.last_scan_out);
    }
    return target;
}

PlaybackControls::Move PlaybackControls::seek(int64_t target, int64_t machine_at) {
    target = within_run(target);
    // Read before resume() and the reset of pause_at_ below, which wipe out both things paused()
    // looks at.
    const bool stay_paused = paused();
    if (target == machine_at) {
        // Where the machine stands: a seek going on ends here.
        if (fast_until_) {
            fast_until_.reset();
            clock_.end_fast_run();
        }
        if (stay_paused) {
            pause_at_.reset();
            clock_.pause();
        }
        return Move::none;
    }
    clock_.resume();
    clock_.run_fast();
    fast_until_ = target;
    pause_at_.reset();
    if (stay_paused) {
        pause_at_ = target;
    }
    return target > machine_at ? Move::run_on : Move::replay;
}

bool PlaybackControls::act(Hotkey hotkey) {
    switch (hotkey) {
    case Hotkey::pause:
        // paused() counts a pause still to come, so a second press during a seek cancels that
        // pause and lets the seek run on.
        if (paused()) {
            pause_at_.reset();
            clock_.resume();
        } else if (fast_until_) {
            pause_at_ = fast_until_; // where the seek ends, not on its way there
        } else {
            clock_.pause();
        }
        return true;
    case Hotkey::step:
        // A step from a running show stops it where it is: the steps start from there.
        if (clock_.paused()) {
            clock_.step();
            return false;
        }
        clock_.pause();
        return true;
    case Hotkey::slower:
    case Hotkey::faster:
        clock_.set_speed(next_speed(clock_.speed(), hotkey == Hotkey::faster));
        return true;
    case Hotkey::help:
        help_shown_ = !help_shown_;
        return true;
    default:
        return false;
    }
}

bool PlaybackControls::key_for_show() {
    // Asked first, because the lines below clear what overlaid() depends on.
    const bool changed = overlaid();
    help_shown_ = false;
    pause_at_.reset();
    clock_.resume();
    return changed;
}

void PlaybackControls::overlay(Picture& picture, int64_t index) const {
    if (help_shown_) {
        draw_key_help(picture, settings_.offered);
    }
    if (status_line_shown()) {
        draw_status_line(picture, index);
    }
}
