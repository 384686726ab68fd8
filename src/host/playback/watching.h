#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image/overlay_layer.h"
#include "host/image/picture.h"
#include "host/input/hotkeys.h"
#include "host/playback/control_bar.h"
#include "host/playback/playback_clock.h"
#include "host/playback/playback_controls.h"
#include "host/playback/recent_pictures.h"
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
    // A scan-out for a recording going on: each scan-out of the run once, in order, however
    // the watcher seeks.
    virtual void take(const ScanOut& /*picture*/) {}
    // The run keeps its files: completes a recording still going.
    virtual void finish() {}
    // Whether a recording is going, for the mark on the screen.
    virtual bool recording() const { return false; }
    // A short line for the screen about what the last hotkey made (a picture saved), given
    // once; empty when there is nothing to say.
    virtual std::string take_note() { return {}; }
};

// Where playback stands, for a front end's timeline.
struct PlaybackState {
    int64_t shown = -1;                   // the scan-out shown (-1: none yet)
    std::optional<int64_t> seeking_to;    // while a seek's run lasts
    std::optional<int64_t> last_scan_out; // the run's last, unless it loops for ever
    bool paused = false;
    double speed = 1.0;
};

// What someone watching in a view can do besides watch, the same in every front end: pause,
// step either way, seek, change the speed, start at a scan-out and see the key list (the
// portable controls), a screenshot and a recording (the front end's files), fullscreen (the
// view's). It keeps the latest pictures and hands the view what to show, with the overlays of
// the moment; nothing before the scan-out a seek goes to is shown, unless it is kept.
class Watching {
  public:
    // `paced` is the front end's clock; `idle` takes the front end's events while paused.
    // `playback.offered` comes from the view; `files` may be null.
    Watching(PlaybackSettings playback, std::unique_ptr<Clock> paced, std::function<void()> idle,
             View& view, WatchingFiles* files);

    // The clock of the next machine, its time from 0.
    std::unique_ptr<Clock> clock_for_pass();
    bool fast() const { return clock_.fast(); }

    // A scan-out reached the host (numbered across passes; after a seek back the run's
    // scan-outs come again from a fresh machine).
    void take(const ScanOut& picture);
    // Asks the view for its events and acts on them: keys go into `keyboard` (none between
    // passes) and a closed view strikes Escape, so the show winds down. When the events asked
    // for a seek back, throws ReplayFrom (show_passes.h) for the pass loop, unless `keyboard`
    // is null (no machine runs): the next call with one throws it then.
    void take_events(Keyboard* keyboard);
    void act(Hotkey hotkey);
    // Goes to scan-out `index` (kept within the run), paused or playing as before; a seek back
    // is shown at once when its picture is kept, and takes effect at the next take_events.
    void seek_to(int64_t index);
    void set_speed(double speed);
    // A key went to the show, which must run to see it.
    void key_for_show();
    // The show's last pass has ended while paused: the last picture stays, and the events are
    // taken (a seek back throws ReplayFrom), until playback resumes or a key ends it.
    void hold_at_end();
    // The run keeps its files: completes a recording still going.
    void finish();

    PlaybackState state() const;

  private:
    using Time = std::chrono::steady_clock::time_point;
    // What the layer over the picture shows; drawn anew only when it changes.
    struct LayerContents {
        PixelSize size;
        bool bar = false;
        int64_t scan_out = -1;
        bool paused = false;
        double speed = 1.0;
        bool recording = false;
        std::string note;
        bool operator==(const LayerContents& other) const {
            return size.width == other.size.width && size.height == other.size.height &&
                   bar == other.bar && scan_out == other.scan_out && paused == other.paused &&
                   speed == other.speed && recording == other.recording && note == other.note;
        }
    };

    void show_latest();
    bool show_kept(int64_t index);
    void act(const BarAction& action);
    // Draws the layer and the status anew where they changed; `before_picture`: a picture is
    // about to be shown, which draws the layer with it.
    void update_layer(bool before_picture);
    void update_status();
    // The scan-out the timeline stands at: the one shown, or the one a seek goes to.
    int64_t shown_on_bar() const;

    PlaybackSettings playback_;
    PlaybackClock clock_;
    PlaybackControls controls_;
    std::function<void()> idle_;
    View& view_;
    WatchingFiles* files_;
    RecentPictures recent_;
    std::vector<ViewEvent> events_;
    const Picture* latest_ = nullptr; // the picture shown, without overlays: one of recent_
    int64_t latest_index_ = -1;
    int64_t machine_at_ = -1; // the machine's newest scan-out
    int64_t files_next_ = 0;  // the scan-out the files take next: each once, in order
    std::optional<int64_t> replay_from_;
    bool showing_ = false; // a scan-out to be shown has come
    bool seeking_ = false; // the start's seek or a later one
    Picture overlaid_;
    ControlBar bar_;
    OverlayLayer layer_;
    LayerContents drawn_;
    bool layer_given_ = false; // the view has the layer
    std::string note_;
    Time note_until_{};
};
