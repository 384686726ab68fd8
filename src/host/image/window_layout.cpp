/*
 * Computes where a picture sits in a window, either at the exact shape or in whole-number blocks.
 * Both ways end in centred, and place_picture falls back to plain_fit when no block size fits.
 */
#include "host/image/window_layout.h"

namespace {
Placement centred(PixelSize area, int width, int height) {
    return {(area.width - width) / 2, (area.height - height) / 2, width, height};
}

// Tries the full width first. For 4:3 in 1000x600 that needs a height of 750, too tall, so the
// height becomes 600 and the width 800, with 100 pixels left on either side.
Placement plain_fit(PixelSize area, Ratio aspect) {
    int width = area.width;
    int height = static_cast<int>((int64_t{area.width} * aspect.den * 2 + aspect.num) /
                                  (int64_t{aspect.num} * 2));
    if (height > area.height) {
        height = area.height;
        width = static_cast<int>((int64_t{area.height} * aspect.num * 2 + aspect.den) /
                                 (int64_t{aspect.den} * 2));
    }
    return centred(area, width, height);
}
} // namespace

Placement place_picture(PixelSize area, PixelSize picture, Ratio aspect, bool whole_multiples) {
    if (area.width <= 0 || area.height <= 0 || picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    if (whole_multiples) {
        // The block's width for a height of b: b * (aspect * picture height / picture width).
        const int64_t num = int64_t{aspect.num} * picture.height;
        const int64_t den = int64_t{aspect.den} * picture.width;
        // For 320x200 at 4:3 in 900x960, b = 4 and b = 3 both ask for a = 3, which is 960 wide and
        // too much; b = 2 gives a = 2, so 640x400.
        for (int b = area.height / picture.height; b >= 1; --b) {
            const int64_t a = std::max<int64_t>(1, (2 * b * num + den) / (2 * den));
            if (a * picture.width <= area.width) {
                return centred(area, static_cast<int>(a * picture.width), b * picture.height);
            }
        }
    }
    return plain_fit(area, aspect);
}
