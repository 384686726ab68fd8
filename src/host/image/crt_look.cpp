#include "host/image/crt_look.h"

#include <algorithm>
#include <vector>

namespace {
// The glow a pixel gets from its neighbours, channel by channel: a quarter of each, where that
// is more than the pixel's own light; a pixel never gets darker.
inline uint32_t glow_channel(uint32_t left, uint32_t centre, uint32_t right, int shift) {
    const uint32_t c = (centre >> shift) & 0xFF;
    const uint32_t spread = (((left >> shift) & 0xFF) + 2 * c + ((right >> shift) & 0xFF) + 2) / 4;
    return (spread > c ? spread : c) << shift;
}

inline uint32_t glow(uint32_t left, uint32_t centre, uint32_t right) {
    return glow_channel(left, centre, right, 0) | glow_channel(left, centre, right, 8) |
           glow_channel(left, centre, right, 16);
}

// The darker line keeps 5/8 of the light: dark enough to read as a line, light enough that the
// picture as a whole stays bright. Red and blue share one multiplication, their lanes 16 bits
// apart; what one spills into the other's lane is masked off.
inline uint32_t darken(uint32_t pixel) {
    return (((pixel & 0xFF00FF) * 5 >> 3) & 0xFF00FF) | (((pixel & 0xFF00) * 5 >> 3) & 0xFF00);
}
} // namespace

void crt_lines(const uint32_t* card_row, int width, int columns, uint32_t* bright, uint32_t* dark) {
    // The row widened by nearest neighbour first, into `dark`, which is written last.
    uint32_t* widened = dark;
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = card_row[x] & 0xFFFFFF;
        for (int column = 0; column < columns; ++column) {
            *widened++ = pixel;
        }
    }
    const int out_width = width * columns;
    // Past the picture's edges the edge column goes on, so that the edges glow only inwards.
    uint32_t left = dark[0];
    for (int x = 0; x < out_width; ++x) {
        const uint32_t centre = dark[x];
        const uint32_t right = x + 1 < out_width ? dark[x + 1] : centre;
        bright[x] = glow(left, centre, right);
        left = centre;
    }
    for (int x = 0; x < out_width; ++x) {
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
