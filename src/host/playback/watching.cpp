#include "host/playback/watching.h"

#include "host/core/show_length.h"
#include "host/input/keys.h"

namespace {
// How long a note stays on the screen.
constexpr std::chrono::milliseconds NOTE_SHOWN_FOR{2500};

// The show's scenes on the timeline.
constexpr TimelineMark SCENES[] = {
    {"fractal", 0}, {"burst", 70}, {"fountain", 350}, {"flow", 1400}};

PlaybackSettings offering(PlaybackSettings playback, const View& view) {
    playback.offered.assign(view.hotkeys().begin(), view.hotkeys().end());
    playback.status_in_picture = !view.shows_status();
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
    update_status();
    update_layer(true);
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
    update_status();
    update_layer(true);
    const Picture* shown = &latest_;
    if (controls_.overlaid()) {
        overlaid_ = latest_;
        controls_.overlay(overlaid_, latest_index_);
        shown = &overlaid_;
    }
    view_.show({latest_index_, shown->width, shown->height, shown->pixels.data()});
}

void Watching::update_status() {
    if (view_.shows_status() && showing_) {
        view_.show_status({latest_index_, SHOW_SCAN_OUTS, clock_.paused(), 1.0, SCENES});
    }
}

void Watching::update_layer(bool before_picture) {
    const PixelSize size = view_.overlay_size();
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    const Time now = std::chrono::steady_clock::now();
    if (!note_.empty() && now >= note_until_) {
        note_.clear();
    }
    LayerContents wanted;
    wanted.size = size;
    wanted.bar = showing_ && bar_.shown(now);
    wanted.scan_out = wanted.bar ? latest_index_ : -1;
    wanted.paused = wanted.bar && clock_.paused();
    wanted.recording = files_ != nullptr && files_->recording();
    wanted.note = note_;
    if (wanted == drawn_) {
        return;
    }
    const bool bar_changed = wanted.bar != drawn_.bar;
    drawn_ = wanted;
    layer_.clear(size);
    const ControlBarLayout layout = lay_out_control_bar(size);
    if (wanted.bar) {
        draw_control_bar(layer_, layout,
                         {latest_index_, SHOW_SCAN_OUTS, wanted.paused, 1.0, SCENES});
    }
    if (wanted.recording) {
        draw_recording_mark(layer_, layout.unit);
    }
    if (!wanted.note.empty()) {
        draw_note(layer_, layout.unit, wanted.note);
    }
    const bool give = !layer_.empty();
    // A picture about to be shown draws the layer's new pixels with it.
    if (give != layer_given_ || !before_picture) {
        view_.show_overlay(give ? &layer_ : nullptr);
    }
    layer_given_ = give;
    if (bar_changed) {
        const bool was_overlaid = controls_.overlaid();
        controls_.cover_status_line(wanted.bar);
        if (!before_picture && was_overlaid != controls_.overlaid()) {
            show_latest();
        }
    }
}

void Watching::take_events(Keyboard* keyboard) {
    events_.clear();
    view_.take_events(events_);
    std::optional<BarAction> seek;
    for (const ViewEvent& event : events_) {
        if (event.kind == ViewEvent::Kind::hotkey) {
            act(event.hotkey);
        } else if (event.kind == ViewEvent::Kind::pointer_moved ||
                   event.kind == ViewEvent::Kind::pointer_pressed ||
                   event.kind == ViewEvent::Kind::pointer_released) {
            const auto action = bar_.take(event, view_.overlay_size(), SHOW_SCAN_OUTS,
                                          std::chrono::steady_clock::now());
            // A drag asks for many places: only the last of them is gone to.
            if (action && action->kind == BarAction::Kind::seek) {
                seek = action;
            } else if (action) {
                act(*action);
            }
        } else if (keyboard != nullptr) {
            keyboard->strike(event.kind == ViewEvent::Kind::closed ? BIOS_KEY_ESCAPE
                                                                   : event.bios_key);
            key_for_show();
        }
    }
    if (seek) {
        act(*seek);
    }
    update_layer(false);
}

void Watching::act(const BarAction& action) {
    switch (action.kind) {
    case BarAction::Kind::toggle_pause:
        act(Hotkey::pause);
        break;
    case BarAction::Kind::step_forward:
        act(Hotkey::step);
        break;
    default:
        break;
    }
}

void Watching::act(Hotkey hotkey) {
    switch (hotkey) {
    case Hotkey::screenshot:
        if (files_ != nullptr && latest_index_ >= 0) {
            const TimeStandsStill still(clock_);
            files_->save_screenshot(latest_index_, latest_);
            if (std::string note = files_->take_note(); !note.empty()) {
                note_ = std::move(note);
                note_until_ = std::chrono::steady_clock::now() + NOTE_SHOWN_FOR;
                update_layer(false);
            }
        }
        break;
    case Hotkey::record:
        if (files_ != nullptr && latest_index_ >= 0) {
            const TimeStandsStill still(clock_);
            files_->toggle_recording(latest_index_, latest_);
            update_layer(false);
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
