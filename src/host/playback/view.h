#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/input/hotkeys.h"
#include "platform/video_card.h"

// What a view hands back since it was last asked: a key for the show (its BIOS word), one of
// the watcher's hotkeys, that the watcher closed the view, or what a view's own controls ask
// for: a seek to a scan-out (a timeline), a speed.
struct ViewEvent {
    enum class Kind { key, hotkey, closed, seek, speed };
    Kind kind = Kind::key;
    uint16_t bios_key = 0;
    Hotkey hotkey = Hotkey::pause;
    int64_t scan_out = 0; // seek
    double speed = 1.0;   // speed: the PC's time against real time, above 0
};

// Where someone watches the show: a window, a terminal, a page. A view only shows what it is
// given and reports what happened; what the events do is the watcher's, acted upon after the
// view has handed them back, so nothing draws from inside a front end's own event handling.
class View {
  public:
    virtual ~View() = default;

    // Keeps the picture (valid only during the call) and shows it, at once or at the view's
    // next chance.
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
};
