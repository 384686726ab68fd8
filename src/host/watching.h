#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/outputs/scan_out_output.h"
#include "host/playback/playback_clock.h"
#include "host/playback/playback_controls.h"
#include "host/playback/view.h"

// What someone watching in a window or a terminal can do besides watch: pause, step, start at
// a scan-out and see the key list (the portable controls), and from the window save the
// scan-out shown as trails-NNNNN.png or record from it to trails-NNNNN.mp4 in the current
// directory. The pictures to show go to the view, with the overlays of the moment.
struct WatchingSettings {
    PlaybackSettings playback;
    Ratio aspect{4, 3};
    std::optional<PixelSize> picture_size; // of the screenshots
    bool square_pixels = false;
    bool crt = false; // of the recordings
};

class Watching {
  public:
    // `paced` is the front end's clock; `idle` takes the front end's events while paused.
    Watching(WatchingSettings settings, std::unique_ptr<Clock> paced, std::function<void()> idle,
             View& view);
    ~Watching();

    // The clock of the next machine, its time from 0.
    std::unique_ptr<Clock> clock_for_pass();

    // A scan-out reached the host (numbered across passes).
    void take(const ScanOut& picture);
    void act(Hotkey hotkey);
    // A key went to the show, which must run to see it.
    void key_for_show();
    // The show is over: completes a recording still going.
    void finish();

  private:
    void show_latest();
    void save_screenshot();
    void toggle_recording();

    WatchingSettings settings_;
    PlaybackClock clock_;
    PlaybackControls controls_;
    View& view_;
    Picture latest_;
    int64_t latest_index_ = -1;
    Picture overlaid_;
    std::unique_ptr<ScanOutOutput> recording_;
    std::string recording_path_;
};
