#include "host/image/overlay_layer.h"

#include <algorithm>

void OverlayLayer::clear(PixelSize size) {
    if (pixels.width != size.width || pixels.height != size.height) {
        pixels.width = size.width;
        pixels.height = size.height;
        pixels.pixels.assign(static_cast<size_t>(size.width) * size.height, 0);
    } else {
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
            const uint32_t under = row[x];
            uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t a = (top >> shift) & 0xFF;
                const uint32_t b = (under >> shift) & 0xFF;
                mixed |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
            }
            row[x] = mixed;
        }
    }
}
