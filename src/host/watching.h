#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/core/host_error.h"
#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/outputs/scan_out_output.h"
#include "host/playback/playback_clock.h"
#include "host/playback/playback_controls.h"

// What someone watching in a window or a terminal can do besides watch: pause, step, start at
// a scan-out and see the key list (the portable controls), and from the window save the
// scan-out shown as trails-NNNNN.png or record from it to trails-NNNNN.mp4 in the current
// directory. The pictures to show go to `show`, with the overlays of the moment.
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
             std::function<void(const ScanOut&)> show);
    ~Watching();

    // The clock of the next machine, its time from 0.
    std::unique_ptr<Clock> clock_for_pass();

    // A scan-out reached the host (numbered across passes).
    void take(const ScanOut& picture);
    void act(Hotkey hotkey);
    // A key went to the show, which must run to see it.
    void key_for_show();
    // The run keeps its files: completes a recording still going and gives it its name. One
    // that fails is said; it fails no more than itself.
    void finish();

  private:
    void show_latest();
    void say_failure(const HostError& failure, const char* outcome);
    void record(const ScanOut& picture);
    void save_screenshot();
    void toggle_recording();

    WatchingSettings settings_;
    PlaybackClock clock_;
    PlaybackControls controls_;
    std::function<void(const ScanOut&)> show_;
    Picture latest_;
    int64_t latest_index_ = -1;
    Picture overlaid_;
    std::unique_ptr<ScanOutOutput> recording_;
    std::string recording_path_;
};
