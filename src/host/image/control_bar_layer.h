#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/core/show_scenes.h"
#include "host/image/overlay_layer.h"
#include "host/image/window_layout.h"

// The watcher's control bar as the window draws it over the picture, at the window's pixels:
// step back, play or pause, step forward, the time and scan-out, the speed, and a scrub bar
// with the scenes marked and named. Also the window's REC mark and its short notes.

// Where each part of the bar is in a window of some size; nothing (`bar` empty) where the
// window is too small for one.
struct ControlBarLayout {
    int unit = 1; // window pixels per pixel of the bar's design
    Placement bar;
    Placement track; // the scrub bar as drawn; a press anywhere in `scrub` reaches it
    Placement scrub;
    Placement back;
    Placement play;
    Placement forward;
    Placement speed;
};
ControlBarLayout lay_out_control_bar(PixelSize window);

// Scan-out at window column `x` of the track, clamped to the show; at a scene's mark (within a
// unit of its column) the scene's first scan-out, which a column seldom is exactly.
int64_t scan_out_at(const ControlBarLayout& layout, int x, int64_t show_scan_outs,
                    std::span<const ShowScene> marks = {});
// The window column of `scan_out` on the track.
int track_column(const ControlBarLayout& layout, int64_t scan_out, int64_t show_scan_outs);

struct ControlBarState {
    int64_t scan_out = 0;
    int64_t show_scan_outs = 1;
    bool paused = false;
    double speed = 1.0;
    std::span<const ShowScene> scenes;
};
// Adds the bar to `layer` (cleared to the window's size beforehand).
void draw_control_bar(OverlayLayer& layer, const ControlBarLayout& layout,
                      const ControlBarState& state);

// A red dot and "REC" in the top right corner, while recording.
void draw_recording_mark(OverlayLayer& layer, int unit);
// A short line in the top left corner (what a hotkey saved).
void draw_note(OverlayLayer& layer, int unit, std::string_view text);

// "0:28.54" for scan-out 2000, at the card's 70.086 a second.
std::string show_time(int64_t scan_out);
// A scene's name as a timeline writes it: "fountain" for "the fountain".
std::string_view scene_label(std::string_view name);
// "1x", "0.25x": how a speed is written.
std::string speed_text(double speed);
