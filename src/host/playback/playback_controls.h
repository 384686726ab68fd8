#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/playback/playback_clock.h"

// What the watcher's keys do to playback, the same in every front end: pause and step on the
// clock, the key list, a start at a chosen scan-out, and the overlays that go with them. What
// the other hotkeys do (files, fullscreen) is the front end's own.
struct PlaybackSettings {
    std::optional<int64_t> seek;   // the first scan-out shown, reached on virtual time
    bool start_paused = false;     // paused at the first scan-out shown
    std::vector<Hotkey> offered;   // the hotkeys this front end has, for the key list
    bool status_in_picture = true; // the status line drawn while paused (the view has none)
};

class PlaybackControls {
  public:
    PlaybackControls(PlaybackClock& clock, PlaybackSettings settings);

    // Scan-out `index` reached the host. False while the run to the first scan-out to be shown
    // lasts: nothing before it is shown.
    bool reached(int64_t index);
    // Pause, step and help; true when the overlays changed, so the picture must be shown again.
    bool act(Hotkey hotkey);
    // A key went to the show: it must run to see it, and the key list goes.
    bool key_for_show();

    // While the view's control bar shows the status, the picture has no status line.
    void cover_status_line(bool covered) { status_covered_ = covered; }
    bool overlaid() const { return status_line_shown() || help_shown_; }
    // Draws the overlays of this moment on `picture`, a copy of scan-out `index`.
    void overlay(Picture& picture, int64_t index) const;

  private:
    bool status_line_shown() const {
        return clock_.paused() && settings_.status_in_picture && !status_covered_;
    }

    PlaybackClock& clock_;
    PlaybackSettings settings_;
    std::optional<int64_t> fast_until_;
    std::optional<int64_t> pause_at_;
    bool help_shown_ = false;
    bool status_covered_ = false;
};
