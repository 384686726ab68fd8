#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/playback/playback_clock.h"

// What the watcher's keys do to playback, the same in every front end: pause and step on the
// clock, the key list, a start at a chosen scan-out, seeks either way, the speed, and the
// overlays that go with them. What the other hotkeys do (files, fullscreen) is the front end's
// own.
struct PlaybackSettings {
    std::optional<int64_t> seek; // the first scan-out shown, reached on virtual time
    bool start_paused = false;   // paused at the first scan-out shown
    std::vector<Hotkey> offered; // the hotkeys this front end has, for the key list
    double speed = 1.0;          // the PC's time against the front end's clock
    // The run's last scan-out, where a seek on stops; none for a run that loops for ever.
    std::optional<int64_t> last_scan_out = std::nullopt;
    int kept_pictures = 72;        // the latest pictures kept, for seeks back shown at once
    bool status_in_picture = true; // the status line drawn while paused (the view has none)
};

// The speeds the keys go through, slowest first.
constexpr double PLAYBACK_SPEEDS[] = {0.25, 0.5, 1.0, 2.0, 4.0};

class PlaybackControls {
  public:
    PlaybackControls(PlaybackClock& clock, PlaybackSettings settings);

    // Scan-out `index` reached the host. False while a run to a scan-out to be shown lasts
    // (the start's seek or a later one): nothing before it is shown.
    bool reached(int64_t index);
    // Pause, step, speed and help; true when the overlays changed, so the picture must be
    // shown again. The seek keys are the watcher's (it knows the scan-out shown).
    bool act(Hotkey hotkey);
    // A key went to the show: it must run to see it, and the key list goes.
    bool key_for_show();

    // How the machine gets to a scan-out asked for.
    enum class Move {
        none,   // it is there
        run_on, // it runs on, on virtual time, to the scan-out
        replay, // it cannot go back: a fresh machine must play to it, on virtual time
    };
    // Goes to scan-out `target` (kept within the run) from the machine's newest scan-out
    // `machine_at`; paused stays paused there, playing plays on from there.
    Move seek(int64_t target, int64_t machine_at);
    // The scan-out a seek goes to, while it lasts.
    std::optional<int64_t> seeking_to() const { return fast_until_; }
    int64_t within_run(int64_t target) const;

    void set_speed(double speed) { clock_.set_speed(speed); }
    double speed() const { return clock_.speed(); }
    // Paused, or about to pause where a seek ends.
    bool paused() const { return clock_.paused() || pause_at_.has_value(); }

    // While the view's control bar shows the status, the picture has no status line.
    void cover_status_line(bool covered) { status_covered_ = covered; }
    bool overlaid() const { return status_line_shown() || help_shown_; }
    // Draws the overlays of this moment on `picture`, a copy of scan-out `index`.
    void overlay(Picture& picture, int64_t index) const;

  private:
    bool status_line_shown() const {
        return paused() && settings_.status_in_picture && !status_covered_;
    }

    PlaybackClock& clock_;
    PlaybackSettings settings_;
    std::optional<int64_t> fast_until_;
    std::optional<int64_t> pause_at_;
    bool help_shown_ = false;
    bool status_covered_ = false;
};
