#include "host/crt_look.h"

#include <algorithm>
#include <vector>

namespace {
// The darker line keeps 5/8 of the light: dark enough to read as a line, light enough that the
// picture as a whole stays bright.
constexpr uint32_t DARK_LINE_EIGHTHS = 5;

uint32_t channel(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

// The glow a column gets from its neighbours: a quarter of each, where that is brighter than
// the column itself; a pixel never gets darker.
uint32_t glow(uint32_t left, uint32_t centre, uint32_t right) {
    uint32_t out = 0;
    for (const int shift : {0, 8, 16}) {
        const uint32_t c = channel(centre, shift);
        const uint32_t spread = (channel(left, shift) + 2 * c + channel(right, shift) + 2) / 4;
        out |= std::max(c, spread) << shift;
    }
    return out;
}

uint32_t darken(uint32_t pixel) {
    uint32_t out = 0;
    for (const int shift : {0, 8, 16}) {
        out |= (channel(pixel, shift) * DARK_LINE_EIGHTHS / 8) << shift;
    }
    return out;
}
} // namespace

void crt_lines(const uint32_t* card_row, int width, int columns, uint32_t* bright, uint32_t* dark) {
    const int out_width = width * columns;
    // Column x of the row widened by nearest neighbour; past the picture's edges the edge column
    // goes on, so that the edges glow only inwards.
    const auto widened = [&](int x) {
        return card_row[std::clamp(x, 0, out_width - 1) / columns] & 0xFFFFFF;
    };
    for (int x = 0; x < out_width; ++x) {
        bright[x] = glow(widened(x - 1), widened(x), widened(x + 1));
        dark[x] = darken(bright[x]);
    }
}

Picture crt_picture(const uint32_t* pixels, int width, int height, CrtScale scale) {
    Picture out;
    out.width = width * scale.columns;
    out.height = height * MONITOR_LINES_PER_CARD_LINE * scale.rows;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    std::vector<uint32_t> bright(static_cast<size_t>(out.width));
    std::vector<uint32_t> dark(static_cast<size_t>(out.width));
    for (int y = 0; y < height; ++y) {
        crt_lines(pixels + static_cast<size_t>(y) * width, width, scale.columns, bright.data(),
                  dark.data());
        const int top = y * MONITOR_LINES_PER_CARD_LINE * scale.rows;
        for (int row = 0; row < scale.rows; ++row) {
            std::copy(bright.begin(), bright.end(), &out.at(0, top + row));
            std::copy(dark.begin(), dark.end(), &out.at(0, top + scale.rows + row));
        }
    }
    return out;
}

std::optional<CrtPlacement> place_crt_picture(PixelSize area, PixelSize picture, Ratio aspect) {
    const PixelSize lines{picture.width, picture.height * MONITOR_LINES_PER_CARD_LINE};
    if (lines.width <= 0 || lines.height <= 0 || area.width < lines.width ||
        area.height < lines.height) {
        return std::nullopt;
    }
    Placement at = place_picture(area, lines, aspect, true);
    if (at.width % lines.width != 0 || at.height % lines.height != 0) {
        // The shape asks for wider pixels than fit even at one line per monitor line: as wide as
        // whole columns allow.
        at.width = area.width / lines.width * lines.width;
        at.height = lines.height;
        at.x = (area.width - at.width) / 2;
        at.y = (area.height - at.height) / 2;
    }
    return CrtPlacement{at, {at.width / lines.width, at.height / lines.height}};
}
