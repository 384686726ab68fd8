#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "host/image/control_bar_layer.h"
#include "host/playback/view.h"

// What a press or a drag on the control bar asks of playback.
struct BarAction {
    enum class Kind { toggle_pause, step_back, step_forward, seek, next_speed };
    Kind kind = Kind::toggle_pause;
    int64_t scan_out = 0; // for a seek
};

// The control bar's behaviour: it shows when the pointer moves in the window (not when the
// window only appears under it) and hides after a few idle
// seconds (not while the pointer is on it or drags the scrub bar); a press on a button is its
// action, a press or a drag on the scrub bar seeks to the scan-out under the pointer (a scene's
// first at its mark).
class ControlBar {
  public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds SHOWN_FOR{3000};

    // A pointer event in a window of `window`'s size, at `now`.
    std::optional<BarAction> take(const ViewEvent& event, PixelSize window, int64_t show_scan_outs,
                                  Time now);
    bool shown(Time now) const;
    bool dragging() const { return dragging_; }

  private:
    std::optional<std::pair<int, int>> pointer_at_; // where it was last seen in the window
    Time shown_until_{};
    bool over_bar_ = false;
    bool dragging_ = false;
    std::optional<int64_t> dragged_to_;
};
