#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/image/overlay_layer.h"
#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/playback/control_bar.h"
#include "host/playback/playback_clock.h"
#include "host/playback/playback_controls.h"
#include "host/playback/view.h"
#include "platform/keyboard.h"

// What the watcher's file hotkeys make of the scan-out shown: a screenshot (Ctrl+F5) and a
// recording from it (Ctrl+Alt+F5), each front end its own way (files natively, a download in
// the page). Playback's time stands still while they work.
class WatchingFiles {
  public:
    virtual ~WatchingFiles() = default;
    virtual void save_screenshot(int64_t index, const Picture& picture) = 0;
    // Starts a recording from scan-out `index`, or completes the one going.
    virtual void toggle_recording(int64_t /*index*/, const Picture& /*picture*/) {}
    // A scan-out for a recording going on.
    virtual void take(const ScanOut& /*picture*/) {}
    // The run keeps its files: completes a recording still going.
    virtual void finish() {}
    // Whether a recording is going, for the mark on the screen.
    virtual bool recording() const { return false; }
    // A short line for the screen about what the last hotkey made (a picture saved), given
    // once; empty when there is nothing to say.
    virtual std::string take_note() { return {}; }
};

// What someone watching in a view can do besides watch, the same in every front end: pause,
// step, start at a scan-out and see the key list (the portable controls), a screenshot and a
// recording (the front end's files), fullscreen (the view's). It keeps the newest scan-out and
// hands the view what to show, with the overlays of the moment; nothing before the first
// scan-out to be shown is shown.
class Watching {
  public:
    // `paced` is the front end's clock; `idle` takes the front end's events while paused.
    // `playback.offered` comes from the view; `files` may be null.
    Watching(PlaybackSettings playback, std::unique_ptr<Clock> paced, std::function<void()> idle,
             View& view, WatchingFiles* files);

    // The clock of the next machine, its time from 0.
    std::unique_ptr<Clock> clock_for_pass();
    bool fast() const { return clock_.fast(); }

    // A scan-out reached the host (numbered across passes).
    void take(const ScanOut& picture);
    // Asks the view for its events and acts on them: keys go into `keyboard` (none between
    // passes) and a closed view strikes Escape, so the show winds down.
    void take_events(Keyboard* keyboard);
    void act(Hotkey hotkey);
    // A key went to the show, which must run to see it.
    void key_for_show();
    // The run keeps its files: completes a recording still going.
    void finish();

  private:
    using Time = std::chrono::steady_clock::time_point;
    // What the layer over the picture shows; drawn anew only when it changes.
    struct LayerContents {
        PixelSize size;
        bool bar = false;
        int64_t scan_out = -1;
        bool paused = false;
        bool recording = false;
        std::string note;
        bool operator==(const LayerContents& other) const {
            return size.width == other.size.width && size.height == other.size.height &&
                   bar == other.bar && scan_out == other.scan_out && paused == other.paused &&
                   recording == other.recording && note == other.note;
        }
    };

    void show_latest();
    void act(const BarAction& action);
    // Draws the layer and the status anew where they changed; `before_picture`: a picture is
    // about to be shown, which draws the layer with it.
    void update_layer(bool before_picture);
    void update_status();

    PlaybackSettings playback_;
    PlaybackClock clock_;
    PlaybackControls controls_;
    View& view_;
    WatchingFiles* files_;
    std::vector<ViewEvent> events_;
    Picture latest_;
    int64_t latest_index_ = -1;
    bool showing_ = false; // the first scan-out to be shown has come
    Picture overlaid_;
    ControlBar bar_;
    OverlayLayer layer_;
    LayerContents drawn_;
    bool layer_given_ = false; // the view has the layer
    std::string note_;
    Time note_until_{};
};
