#include "host/playback/playback_controls.h"

#include "host/image/playback_overlay.h"

PlaybackControls::PlaybackControls(PlaybackClock& clock, PlaybackSettings settings)
    : clock_(clock), settings_(std::move(settings)), fast_until_(settings_.seek) {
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

bool PlaybackControls::act(Hotkey hotkey) {
    switch (hotkey) {
    case Hotkey::pause:
        if (clock_.paused()) {
            clock_.resume();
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
    case Hotkey::help:
        help_shown_ = !help_shown_;
        return true;
    default:
        return false;
    }
}

bool PlaybackControls::key_for_show() {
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
