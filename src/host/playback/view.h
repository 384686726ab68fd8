#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/core/show_scenes.h"
#include "host/image/overlay_layer.h"
#include "host/input/hotkeys.h"
#include "platform/video_card.h"

// What a view hands back since it was last asked: a key for the show (its BIOS word), one of
// the watcher's hotkeys, that the watcher closed the view, what a view's own controls ask for
// (a seek to a scan-out, a speed), or what the pointer did (moved, a button went down or up; a
// drag is a press, moves, a release), at (x, y) in the pixels of the view's overlay layer.
struct ViewEvent {
    enum class Kind {
        key,
        hotkey,
        closed,
        seek,
        speed,
        pointer_moved,
        pointer_pressed,
        pointer_released
    };
    Kind kind = Kind::key;
    uint16_t bios_key = 0;
    Hotkey hotkey = Hotkey::pause;
    int64_t scan_out = 0; // seek
    double speed = 1.0;   // speed: the PC's time against real time, above 0
    int x = 0;            // the pointer's
    int y = 0;

    static ViewEvent pointer(Kind kind, int x, int y) {
        ViewEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        return event;
    }
};

// Where playback stands, for a view that shows it in its own way (as text) rather than drawn
// into the picture.
struct PlaybackStatus {
    int64_t scan_out = 0;
    int64_t show_scan_outs = 0; // the show's length in scan-outs
    bool paused = false;
    double speed = 1.0;
    std::span<const ShowScene> scenes;
};

// Where someone watches the show: a window, a terminal, a page. A view only shows what it is
// given and reports what happened; what the events do is the watcher's, acted upon after the
// view has handed them back, so nothing draws from inside a front end's own event handling.
class View {
  public:
    virtual ~View() = default;

    // Shows the picture, at once or at the view's next chance: its pixels stay as they are until
    // the next call (the watcher's own copy), so a view may keep them rather than copy them.
    virtual void show(const ScanOut& picture) = 0;
    // Appends the events since the last call to `events`.
    virtual void take_events(std::vector<ViewEvent>& events) = 0;
    // The hotkeys this view offers, for the key list.
    virtual std::span<const Hotkey> hotkeys() const = 0;

    // Presents follow the display's refresh: `present_at_refresh` shows the picture kept and
    // returns at the display's next refresh, which paces the show.
    virtual bool presents_at_refresh() const { return false; }
    virtual void present_at_refresh() {}
    // Before this returns, the picture last shown is on the display (for a view that draws
    // only at its own moments).
    virtual void wait_until_shown() {}

    // The card set a graphics mode (`graphics`) or went back to text mode.
    virtual void mode_changed(bool /*graphics*/) {}
    virtual void toggle_fullscreen() {}

    // A view that draws host layers over the picture at its own pixels (a control bar) gives
    // their size; 0 x 0 when it has none.
    virtual PixelSize overlay_size() const { return {}; }
    // The layer over the picture from now on (null: none), drawn at once and again with every
    // picture shown while it is set. It stays the caller's: its pixels may change between
    // calls, and it outlives its use.
    virtual void show_overlay(const OverlayLayer* /*layer*/) {}

    // True for a view that shows playback's status itself (`show_status`), so that no status
    // line is drawn into the picture.
    virtual bool shows_status() const { return false; }
    virtual void show_status(const PlaybackStatus& /*status*/) {}
};
