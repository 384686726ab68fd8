#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "host/core/show_length.h"

// The show's four scenes and the scan-out where each begins in a run without a key: the
// fractal is held for 71 scan-outs, then the burst plays 100 frames, the fountain 550 and the
// flow 2000, one a retrace.
struct ShowScene {
    std::string_view name;
    int64_t first_scan_out;
};
constexpr std::array<ShowScene, 4> SHOW_SCENES = {{
    {"the fractal", 0},
    {"the burst", 71},
    {"the fountain", 171},
    {"the flow", 721},
}};

// Which scene (0 to 3) scan-out `index` of a pass belongs to.
int scene_at(int64_t index);

// Scan-outs come at every retrace, 25.175 MHz / (800 x 449) = 70.086 a second.
double seconds_at_scan_out(int64_t index);
// The scan-out at `seconds` from the first, to the nearest (so that a time written from a
// scan-out to a hundredth of a second reads back as that scan-out).
int64_t scan_out_at_seconds(double seconds);
