#pragma once
#include <cstdint>

// What a run without a key makes: 2651 frames presented over 2720 retraces, and so a scan-out at
// every retrace and the last picture once more as the card leaves the graphics mode.
constexpr int SHOW_PRESENTED_FRAMES = 2651;
constexpr int64_t SHOW_SCAN_OUTS = 2721;
