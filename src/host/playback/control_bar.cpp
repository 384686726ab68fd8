/*
 * Turns pointer events into playback actions and keeps the state that decides whether the bar
 * shows. Each event first updates the pointer's place, the time the bar stays up and whether the
 * pointer is over it; only then is its kind acted on. A press on the scrub bar starts a drag,
 * which lasts until the release.
 */
#include "host/playback/control_bar.h"

namespace {
bool inside(const Placement& area, int x, int y) {
    // Right and bottom edges are outside: x 10 with width 5 covers 10 to 14, so areas that touch
    // share no pixel.
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}
} // namespace

std::optional<BarAction> ControlBar::take(const ViewEvent& event, PixelSize window,
                                          int64_t show_scan_outs, Time now) {
    const ControlBarLayout at = lay_out_control_bar(window);
    // Read before this event changes the state, so that a press can tell whether the bar was
    // already up.
    const bool was_shown = shown(now);
    const bool in_window =
        event.x >= 0 && event.y >= 0 && event.x < window.width && event.y < window.height;
    const std::pair<int, int> position{event.x, event.y};
    // With no earlier position there is no move: the first event in the window only records the
    // place. Leaving the window forgets it again.
    const bool moved = pointer_at_ && *pointer_at_ != position;
    pointer_at_.reset();
    if (in_window) {
        pointer_at_ = position;
    }
    if (moved || event.kind != ViewEvent::Kind::pointer_moved) {
        shown_until_ = now + SHOWN_FOR;
    }
    over_bar_ = in_window && at.bar.width > 0 && inside(at.bar, event.x, event.y);
    switch (event.kind) {
    case ViewEvent::Kind::pointer_moved:
        if (dragging_) {
            // Only x counts during a drag, so the pointer may stray above or below the scrub bar.
            const int64_t to = scan_out_at(at, event.x, show_scan_outs, SHOW_SCENES);
            // Moves that stay on one scan-out ask for no further seek.
            if (to != dragged_to_) {
                dragged_to_ = to;
                return BarAction{BarAction::Kind::seek, to};
            }
        }
        return std::nullopt;
    case ViewEvent::Kind::pointer_released:
        dragging_ = false;
        dragged_to_.reset();
        return std::nullopt;
    case ViewEvent::Kind::pointer_pressed:
        // A press where the bar was hidden only brings it back.
        if (!was_shown || !over_bar_) {
            return std::nullopt;
        }
        if (inside(at.scrub, event.x, event.y)) {
            dragging_ = true;
            dragged_to_ = scan_out_at(at, event.x, show_scan_outs, SHOW_SCENES);
            return BarAction{BarAction::Kind::seek, *dragged_to_};
        }
        if (inside(at.back, event.x, event.y)) {
            return BarAction{BarAction::Kind::step_back};
        }
        if (inside(at.play, event.x, event.y)) {
            return BarAction{BarAction::Kind::toggle_pause};
        }
        if (inside(at.forward, event.x, event.y)) {
            return BarAction{BarAction::Kind::step_forward};
        }
        if (inside(at.speed, event.x, event.y)) {
            return BarAction{BarAction::Kind::next_speed};
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool ControlBar::shown(Time now) const {
    // A drag counts by itself, since `over_bar_` goes false once the pointer leaves the bar.
    return dragging_ || over_bar_ || now < shown_until_;
}
