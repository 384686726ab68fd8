/*
 * Keeps a sheet of ARGB words together with the list of rectangles written in it, so that wiping
 * and blending touch those rectangles and not the whole window. A frame runs clear, then fill for
 * each part, then blend_layer_row for each row shown. All of them rely on `areas` naming every
 * place that is not transparent.
 */
#include "host/image/overlay_layer.h"

#include <algorithm>

namespace {
// (a * alpha + b * (255 - alpha)) / 255 to the nearest, red and blue side by side in one word:
// each 16-bit lane holds at most 255 * 255.
uint32_t mix(uint32_t top, uint32_t under, uint32_t alpha) {
    // Divides both lanes by 255, rounded, without a division: 255 over 0 at alpha 128 gives 32640,
    // plus 128 is 32768, plus its own high byte 128 is 32896, and the top byte is 128. A lane
    // peaks at 65407, so nothing carries into its neighbour.
    const auto divide = [](uint32_t lanes) {
        const uint32_t t = lanes + 0x00800080;
        return ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    };
    const uint32_t rest = 255 - alpha;
    const uint32_t red_blue = divide((top & 0x00FF00FF) * alpha + (under & 0x00FF00FF) * rest);
    const uint32_t green = divide(((top >> 8) & 0xFF) * alpha + ((under >> 8) & 0xFF) * rest);
    return red_blue | (green << 8);
}
} // namespace

void OverlayLayer::clear(PixelSize size) {
    if (pixels.width != size.width || pixels.height != size.height) {
        pixels.width = size.width;
        pixels.height = size.height;
        pixels.pixels.assign(static_cast<size_t>(size.width) * size.height, 0);
    } else {
        // At an unchanged size only the listed areas are wiped; a pixel written without an area
        // would stay for the next frame.
        for (const Placement& area : areas) {
            for (int y = area.y; y < area.y + area.height; ++y) {
                std::fill_n(&pixels.at(area.x, y), area.width, 0u);
            }
        }
    }
    areas.clear();
}

void OverlayLayer::fill(Placement area, uint32_t argb) {
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, pixels.width);
    const int bottom = std::min(area.y + area.height, pixels.height);
    if (left >= right || top >= bottom) {
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::fill_n(&pixels.at(left, y), right - left, argb);
    }
    // The clipped rectangle is stored, since clear and blend_layer_row index by it without
    // checking bounds. A pixel in two areas would be blended twice.
    areas.push_back({left, top, right - left, bottom - top});
}

bool OverlayLayer::covers_row(int y) const {
    return std::any_of(areas.begin(), areas.end(), [y](const Placement& area) {
        return y >= area.y && y < area.y + area.height;
    });
}

void blend_layer_row(const OverlayLayer& layer, int y, uint32_t* row) {
    if (y < 0 || y >= layer.pixels.height) {
        return;
    }
    const uint32_t* over = &layer.pixels.pixels[static_cast<size_t>(y) * layer.pixels.width];
    for (const Placement& area : layer.areas) {
        if (y < area.y || y >= area.y + area.height) {
            continue;
        }
        for (int x = area.x; x < area.x + area.width; ++x) {
            const uint32_t top = over[x];
            const uint32_t alpha = top >> 24;
            if (alpha == 0) {
                continue;
            }
            if (alpha == 255) {
                row[x] = top & 0xFFFFFF;
                continue;
            }
            row[x] = mix(top, row[x], alpha);
        }
    }
}
