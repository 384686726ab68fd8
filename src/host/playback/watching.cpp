#include "host/playback/watching.h"

#include "host/input/keys.h"

namespace {
PlaybackSettings offering(PlaybackSettings playback, const View& view) {
    playback.offered.assign(view.hotkeys().begin(), view.hotkeys().end());
    return playback;
}

// Writing a file or waiting for ffmpeg or the display takes a moment: the show's time stands
// still meanwhile, so that no retrace passes while the show cannot see it.
class TimeStandsStill {
  public:
    explicit TimeStandsStill(PlaybackClock& clock) : clock_(clock), was_paused_(clock.paused()) {
        clock_.pause();
    }
    ~TimeStandsStill() {
        if (!was_paused_) {
            clock_.resume();
        }
    }
    TimeStandsStill(const TimeStandsStill&) = delete;
    TimeStandsStill& operator=(const TimeStandsStill&) = delete;

  private:
    PlaybackClock& clock_;
    bool was_paused_;
};
} // namespace

Watching::Watching(PlaybackSettings playback, std::unique_ptr<Clock> paced,
                   std::function<void()> idle, View& view, WatchingFiles* files)
    : playback_(offering(std::move(playback), view)), clock_(std::move(paced), std::move(idle)),
      controls_(clock_, playback_), view_(view), files_(files) {}

std::unique_ptr<Clock> Watching::clock_for_pass() {
    clock_.restart();
    return std::make_unique<BorrowedClock>(clock_);
}

void Watching::take(const ScanOut& picture) {
    copy_picture(picture, latest_);
    latest_index_ = picture.index;
    if (files_ != nullptr) {
        files_->take(picture);
    }
    const bool was_showing = showing_;
    showing_ = controls_.reached(picture.index);
    if (!showing_) {
        return;
    }
    if (controls_.overlaid()) {
        show_latest();
    } else {
        view_.show(picture);
    }
    if (!was_showing && playback_.seek) {
        // The run ahead has ended: the show goes on in real time from the moment its first
        // picture is on the screen, so that picture is drawn whatever the screen's refresh.
        const TimeStandsStill still(clock_);
        view_.wait_until_shown();
    }
}

void Watching::show_latest() {
    if (!showing_) {
        return;
    }
    const Picture* shown = &latest_;
    if (controls_.overlaid()) {
        overlaid_ = latest_;
        controls_.overlay(overlaid_, latest_index_);
        shown = &overlaid_;
    }
    view_.show({latest_index_, shown->width, shown->height, shown->pixels.data()});
}

void Watching::take_events(Keyboard* keyboard) {
    events_.clear();
    view_.take_events(events_);
    for (const ViewEvent& event : events_) {
        if (event.kind == ViewEvent::Kind::hotkey) {
            act(event.hotkey);
        } else if (keyboard != nullptr) {
            keyboard->strike(event.kind == ViewEvent::Kind::closed ? BIOS_KEY_ESCAPE
                                                                   : event.bios_key);
            key_for_show();
        }
    }
}

void Watching::act(Hotkey hotkey) {
    switch (hotkey) {
    case Hotkey::screenshot:
        if (files_ != nullptr && latest_index_ >= 0) {
            const TimeStandsStill still(clock_);
            files_->save_screenshot(latest_index_, latest_);
        }
        break;
    case Hotkey::record:
        if (files_ != nullptr && latest_index_ >= 0) {
            const TimeStandsStill still(clock_);
            files_->toggle_recording(latest_index_, latest_);
        }
        break;
    case Hotkey::fullscreen:
        view_.toggle_fullscreen();
        break;
    default:
        if (controls_.act(hotkey)) {
            show_latest();
        }
        break;
    }
}

void Watching::key_for_show() {
    if (controls_.key_for_show()) {
        show_latest();
    }
}

void Watching::finish() {
    if (files_ != nullptr) {
        files_->finish();
    }
}
