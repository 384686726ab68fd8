/*
 * Converts between scan-outs, seconds and scenes, at the rate the card's dot clock gives.
 */
#include "host/core/show_scenes.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/video_card.h"

namespace {
constexpr double SCAN_OUTS_PER_SECOND = static_cast<double>(DOT_CLOCK_HZ) / DOTS_PER_FRAME;
} // namespace

int scene_at(int64_t index) {
    // The last scene that starts at or before `index` wins, so the table must ascend: 170 gives 1,
    // 171 gives 2.
    int scene = 0;
    for (int i = 0; i < static_cast<int>(SHOW_SCENES.size()); ++i) {
        if (index >= SHOW_SCENES[static_cast<size_t>(i)].first_scan_out) {
            scene = i;
        }
    }
    return scene;
}

double seconds_at_scan_out(int64_t index) {
    return static_cast<double>(index) / SCAN_OUTS_PER_SECOND;
}

int64_t scan_out_at_seconds(double seconds) {
    // Scan-out 71 is at 1.013 s; written as 1.01 it gives 70.79, which rounds back to 71.
    return std::llround(seconds * SCAN_OUTS_PER_SECOND);
}
