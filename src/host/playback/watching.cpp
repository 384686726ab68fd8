/*
 * Sits between the passes, which deliver scan-outs to take(), and the view, which shows pictures
 * and hands back events. take() files and keeps each picture and shows it unless a seek is still
 * running; take_events() turns events into pauses, speeds and seeks through controls_. A seek
 * forward lets the machine run on, but a seek back is only noted in replay_from_ and thrown as
 * ReplayFrom at the end of take_events(). latest_ points at the picture on the screen, and recent_
 * moves it aside when its slot is needed.
 */
#include "host/playback/watching.h"

#include <algorithm>

#include "host/core/show_length.h"
#include "host/core/show_scenes.h"
#include "host/input/keys.h"
#include "host/playback/show_passes.h"
#include "host/playback/steady_now.h"

namespace {
constexpr int64_t SCAN_OUTS_A_SECOND = 70;
// How long a note stays on the screen.
constexpr std::chrono::milliseconds NOTE_SHOWN_FOR{2500};

PlaybackSettings offering(PlaybackSettings playback, const View& view) {
    playback.offered.assign(view.hotkeys().begin(), view.hotkeys().end());
    playback.status_in_picture = !view.shows_status();
    return playback;
}

// Writing a file or waiting for ffmpeg or the display takes a moment: the show's time stands
// still meanwhile, so that no retrace passes while the show cannot see it.
class TimeStandsStill {
  public:
    // Remembers whether the clock was paused already, so that leaving the scope does not start a
    // show the watcher had paused.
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

// The first scan-out of the scene `scene` (0 to 3) of the pass that scan-out `index` is in.
int64_t scene_start(int64_t index, int scene) {
    // If a pass had 1000 scan-outs, index 2300 would give a pass start of 2000.
    const int64_t pass_start = index - index % SHOW_SCAN_OUTS;
    return pass_start + SHOW_SCENES[static_cast<size_t>(scene)].first_scan_out;
}

// Where a seek key goes from scan-out `index`; none for the other keys.
std::optional<int64_t> seek_target(Hotkey hotkey, int64_t index) {
    const int64_t in_pass = index % SHOW_SCAN_OUTS;
    switch (hotkey) {
    case Hotkey::step_back:
        // This can be -1, and the other targets can pass the run's end; seek_to() brings them
        // within the run.
        return index - 1;
    case Hotkey::back_second:
        return index - SCAN_OUTS_A_SECOND;
    case Hotkey::forward_second:
        return index + SCAN_OUTS_A_SECOND;
    case Hotkey::to_start:
        return 0;
    case Hotkey::scene_1:
    case Hotkey::scene_2:
    case Hotkey::scene_3:
    case Hotkey::scene_4:
        // Needs the four scene hotkeys to stay consecutive in the enum, in scene order.
        return scene_start(index, static_cast<int>(hotkey) - static_cast<int>(Hotkey::scene_1));
    case Hotkey::previous_scene: {
        // Within a scene's first second, the scene before; else this one's start.
        const int scene = scene_at(in_pass);
        const int64_t start = scene_start(index, scene);
        // For a scene starting at 500, index 570 goes back to 500, but 569 goes to the scene
        // before. The first scene has none before it in its pass, so its own start is used.
        if (index - start >= SCAN_OUTS_A_SECOND || scene == 0) {
            return start;
        }
        return scene_start(index, scene - 1);
    }
    case Hotkey::next_scene: {
        const int scene = scene_at(in_pass);
        if (scene + 1 < static_cast<int>(SHOW_SCENES.size())) {
            return scene_start(index, scene + 1);
        }
        return index - in_pass + SHOW_SCAN_OUTS; // the next pass's start, or the run's end
    }
    default:
        return std::nullopt;
    }
}
} // namespace

// seeking_ starts true when the settings ask for a seek, so the first picture shown is waited for
// like the one after any later seek.
Watching::Watching(PlaybackSettings playback, std::unique_ptr<Clock> paced,
                   std::function<void()> idle, View& view, WatchingFiles* files)
    : playback_(offering(std::move(playback), view)), clock_(std::move(paced), idle),
      controls_(clock_, playback_), idle_(std::move(idle)), view_(view), files_(files),
      recent_(playback_.kept_pictures), seeking_(playback_.seek.has_value()) {}

std::unique_ptr<Clock> Watching::clock_for_pass() {
    // The same clock_ serves every pass, since controls_ holds a reference to it; the machine only
    // gets a wrapper that borrows it.
    clock_.restart();
    return std::make_unique<BorrowedClock>(clock_);
}

void Watching::take(const ScanOut& picture) {
    machine_at_ = picture.index;
    // A replay delivers old scan-outs again, and this lets the files have each only when it is
    // next in line. If 101 is next, a replay from 0 is passed over up to 100 and the files go on
    // at 101.
    if (picture.index == files_next_) {
        ++files_next_;
        if (files_ != nullptr) {
            files_->take(picture);
        }
    }
    const std::optional<int64_t> target = controls_.seeking_to();
    if (!controls_.reached(picture.index)) {
        // On the way to a seek's scan-out: the pictures just before it are kept, so that steps
        // back from there are shown at once.
        if (target && picture.index > *target - recent_.capacity()) {
            // With 72 slots and a target of 500, scan-outs 429 to 499 are kept here and 500 fills
            // the last slot. latest_ goes along so that the picture on the screen survives the
            // reuse of its slot.
            recent_.keep(picture, latest_);
        }
        return;
    }
    latest_ = recent_.keep(picture, latest_);
    latest_index_ = picture.index;
    showing_ = true;
    const bool seek_ended = seeking_;
    seeking_ = false;
    update_status();
    // Comes before overlaid() is asked, because a control bar that appears or goes changes whether
    // the status line belongs in the picture.
    update_layer(true);
    if (controls_.overlaid()) {
        show_latest();
    } else {
        view_.show({latest_index_, latest_->width, latest_->height, latest_->pixels.data()});
    }
    if (seek_ended) {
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
    const Picture* shown = latest_;
    if (controls_.overlaid()) {
        // Overlays are drawn on a copy, so the kept picture stays clean for later seeks,
        // screenshots and recordings.
        copy_picture({latest_index_, shown->width, shown->height, shown->pixels.data()}, overlaid_);
        controls_.overlay(overlaid_, latest_index_);
        shown = &overlaid_;
    }
    view_.show({latest_index_, shown->width, shown->height, shown->pixels.data()});
}

bool Watching::show_kept(int64_t index) {
    const Picture* kept = recent_.find(index);
    if (kept == nullptr) {
        return false;
    }
    latest_ = kept;
    latest_index_ = index;
    showing_ = true;
    show_latest();
    return true;
}

int64_t Watching::shown_on_bar() const {
    // During a seek the bar already stands at the target, not at the picture still on the screen.
    return std::max<int64_t>(controls_.seeking_to().value_or(latest_index_), 0);
}

void Watching::update_status() {
    if (view_.shows_status() && showing_) {
        view_.show_status({shown_on_bar() % SHOW_SCAN_OUTS, SHOW_SCAN_OUTS, controls_.paused(),
                           controls_.speed(), SHOW_SCENES});
    }
}

// Redraws the layer only when its wanted contents differ from drawn_. before_picture says that the
// caller is about to show a picture, so this need not do so itself.
void Watching::update_layer(bool before_picture) {
    const PixelSize size = view_.overlay_size();
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    const Time now = steady_now();
    if (!note_.empty() && now >= note_until_) {
        note_.clear();
    }
    LayerContents wanted;
    wanted.size = size;
    wanted.bar = showing_ && bar_.shown(now);
    // Without the bar these fields get fixed values; otherwise every new scan-out would count as a
    // change and redraw a layer that does not show it.
    wanted.scan_out = wanted.bar ? shown_on_bar() % SHOW_SCAN_OUTS : -1;
    wanted.paused = wanted.bar && controls_.paused();
    wanted.speed = wanted.bar ? controls_.speed() : 1.0;
    wanted.recording = files_ != nullptr && files_->recording();
    wanted.note = note_;
    if (wanted == drawn_) {
        return;
    }
    const bool bar_changed = wanted.bar != drawn_.bar;
    // Stored before show_latest() can be called below: that calls back into this method, which
    // must then find nothing new to draw.
    drawn_ = wanted;
    layer_.clear(size);
    const ControlBarLayout layout = lay_out_control_bar(size);
    if (wanted.bar) {
        draw_control_bar(
            layer_, layout,
            {wanted.scan_out, SHOW_SCAN_OUTS, wanted.paused, wanted.speed, SHOW_SCENES});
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
        // Taken before the status line is covered or uncovered, to see whether the picture itself
        // has to be drawn again.
        const bool was_overlaid = controls_.overlaid();
        controls_.cover_status_line(wanted.bar);
        if (!before_picture && was_overlaid != controls_.overlaid()) {
            show_latest();
        }
    }
}

// Without a keyboard, keys and a closed view are dropped, and a replay stays pending until a call
// that has one.
void Watching::take_events(Keyboard* keyboard) {
    events_.clear();
    view_.take_events(events_);
    std::optional<BarAction> seek;
    for (const ViewEvent& event : events_) {
        switch (event.kind) {
        case ViewEvent::Kind::hotkey:
            act(event.hotkey);
            break;
        case ViewEvent::Kind::seek:
            seek_to(event.scan_out);
            break;
        case ViewEvent::Kind::speed:
            set_speed(event.speed);
            break;
        case ViewEvent::Kind::pointer_moved:
        case ViewEvent::Kind::pointer_pressed:
        case ViewEvent::Kind::pointer_released: {
            const auto action =
                bar_.take(event, view_.overlay_size(), SHOW_SCAN_OUTS, steady_now());
            // A drag asks for many places: only the last of them is gone to.
            if (action && action->kind == BarAction::Kind::seek) {
                seek = action;
            } else if (action) {
                act(*action);
            }
            break;
        }
        case ViewEvent::Kind::key:
        case ViewEvent::Kind::closed:
            if (keyboard != nullptr) {
                keyboard->strike(event.kind == ViewEvent::Kind::closed ? BIOS_KEY_ESCAPE
                                                                       : event.bios_key);
                key_for_show();
            }
            break;
        }
    }
    if (seek) {
        act(*seek);
    }
    // Runs even when no event came, so a note or the bar can time out while no pictures arrive.
    update_layer(false);
    if (replay_from_ && keyboard != nullptr) {
        const int64_t from = *replay_from_;
        // Cleared before the throw, or the next call would ask for the same replay again.
        replay_from_.reset();
        machine_at_ = -1;
        throw ReplayFrom{from};
    }
}

void Watching::act(const BarAction& action) {
    switch (action.kind) {
    case BarAction::Kind::toggle_pause:
        act(Hotkey::pause);
        break;
    case BarAction::Kind::step_back:
        act(Hotkey::step_back);
        break;
    case BarAction::Kind::step_forward:
        act(Hotkey::step);
        break;
    // Whole division finds the pass: with 1000 scan-outs a pass, place 50 on the bar while 2300 is
    // shown means 2050.
    case BarAction::Kind::seek:
        // The bar is one pass of the show: the place is in the pass on the screen.
        seek_to(shown_on_bar() / SHOW_SCAN_OUTS * SHOW_SCAN_OUTS + action.scan_out);
        break;
    case BarAction::Kind::next_speed: {
        // Round the speeds, back to the slowest after the fastest.
        double next = PLAYBACK_SPEEDS[0];
        // From 1.0 the loop stops at 2.0; at 4.0 nothing is greater, so next keeps the slowest
        // speed.
        for (const double speed : PLAYBACK_SPEEDS) {
            if (speed > controls_.speed()) {
                next = speed;
                break;
            }
        }
        set_speed(next);
        break;
    }
    }
}

void Watching::act(Hotkey hotkey) {
    // Counts from a seek's target while one lasts, so presses add up: two one-second jumps from
    // 100 go to 170, then 240.
    const int64_t from = controls_.seeking_to().value_or(latest_index_);
    if (const std::optional<int64_t> target = seek_target(hotkey, from)) {
        // A negative number means no picture has been shown yet, and the seek key is then
        // swallowed.
        if (from >= 0) {
            seek_to(*target);
        }
        return;
    }
    switch (hotkey) {
    case Hotkey::step:
        // A step during a seek moves its target on by one instead of stopping the run.
        if (controls_.seeking_to()) {
            seek_to(*controls_.seeking_to() + 1);
        } else if (controls_.act(hotkey)) {
            show_latest();
        }
        break;
    case Hotkey::screenshot:
        if (files_ != nullptr && latest_index_ >= 0) {
            // Stays in force to the end of the block, so saving the file and drawing the note cost
            // the show no time.
            const TimeStandsStill still(clock_);
            files_->save_screenshot(latest_index_, *latest_);
            if (std::string note = files_->take_note(); !note.empty()) {
                note_ = std::move(note);
                note_until_ = steady_now() + NOTE_SHOWN_FOR;
                update_layer(false);
            }
        }
        break;
    case Hotkey::record:
        if (files_ != nullptr && latest_index_ >= 0) {
            const TimeStandsStill still(clock_);
            files_->toggle_recording(latest_index_, *latest_);
            files_next_ = latest_index_ + 1; // a recording from a scan-out seen again goes on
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

void Watching::seek_to(int64_t index) {
    // Clamped here as well as in controls_.seek(), because the same number goes into replay_from_
    // and the search for a kept picture.
    const int64_t target = controls_.within_run(index);
    const PlaybackControls::Move move = controls_.seek(target, machine_at_);
    // The newest seek wins: a replay left over from an earlier one would otherwise still be
    // thrown, even if the machine can now simply run on.
    replay_from_.reset();
    if (move == PlaybackControls::Move::none) {
        seeking_ = false;
        // When the picture is not kept, the one on the screen is drawn again so that its overlays
        // match the ended seek.
        if (!show_kept(target)) {
            show_latest();
        }
        return;
    }
    seeking_ = true;
    if (move == PlaybackControls::Move::replay) {
        replay_from_ = target;
    }
    // Only a preview while the machine is on its way; if the target is not kept, the old picture
    // stays up until take() gets there.
    show_kept(target);
}

void Watching::set_speed(double speed) {
    // Speeds from the view come through here too; zero and negative ones are ignored.
    if (speed > 0) {
        controls_.set_speed(speed);
        show_latest();
    }
}

void Watching::key_for_show() {
    if (controls_.key_for_show()) {
        show_latest();
    }
}

void Watching::hold_at_end() {
    // The loop itself changes nothing: a key handled during idle_() must end the pause, or an
    // exception from there must leave the loop.
    while (controls_.paused()) {
        idle_();
    }
}

void Watching::finish() {
    if (files_ != nullptr) {
        files_->finish();
    }
}

PlaybackState Watching::state() const {
    PlaybackState state;
    state.shown = latest_index_;
    state.seeking_to = controls_.seeking_to();
    state.last_scan_out = playback_.last_scan_out;
    state.paused = controls_.paused();
    state.speed = controls_.speed();
    return state;
}
