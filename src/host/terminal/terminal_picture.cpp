/*
 * Turns a picture into character cells and then into the escape sequences that draw them.
 * fit_cells chooses the cells, cells_of scales the pixels to two per cell and reduces them to
 * colours the terminal has, and encode_cells compares the result with what the screen shows and
 * sends the cells that differ. The caller keeps `before` from frame to frame; it must match the
 * screen, or stale cells stay.
 */
#include "host/terminal/terminal_picture.h"

#include <cstdio>
#include <cstdlib>

#include "host/image/window_layout.h"

namespace {
constexpr int UNSEEN_LEVELS = 3;
constexpr char UPPER_HALF_BLOCK[] = "\xE2\x96\x80";
// Lies outside 0x00RRGGBB, so it stands for a colour not known yet and makes the first cell drawn
// send its own.
constexpr uint32_t NO_COLOUR = 0xFFFFFFFF;

bool looks_same(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > UNSEEN_LEVELS) {
            return false;
        }
    }
    return true;
}

void append_colour(std::string& out, int which, uint32_t colour, TerminalColours colours) {
    char text[32];
    const int length =
        colours == TerminalColours::direct
            ? std::snprintf(text, sizeof text, "\033[%d;2;%u;%u;%um", which, (colour >> 16) & 0xFF,
                            (colour >> 8) & 0xFF, colour & 0xFF)
            : std::snprintf(text, sizeof text, "\033[%d;5;%dm", which, palette_index(colour));
    out.append(text, static_cast<size_t>(length));
}

void append_move(std::string& out, int row, int column) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "\033[%d;%dH", row + 1, column + 1);
    out.append(text, static_cast<size_t>(length));
}
} // namespace

// Works in half cells, two pixel rows to a terminal row, and rounds an odd height up: 45 pixel
// rows take 23 cells. The top is worked out again in whole rows, since a cell cannot start
// half-way down.
CellLayout fit_cells(int columns, int rows, Ratio aspect) {
    const Placement at = place_picture({columns, rows * 2}, {320, 200}, aspect, false);
    CellLayout layout;
    layout.columns = at.width;
    layout.rows = (at.height + 1) / 2;
    layout.left = at.x;
    layout.top = (rows - layout.rows) / 2;
    return layout;
}

CellPicture cells_of(const uint32_t* pixels, int width, int height, const CellLayout& layout,
                     TerminalColours colours) {
    CellPicture cells;
    cells.layout = layout;
    cells.colours = colours;
    if (layout.columns > 0 && layout.rows > 0) {
        cells.pixels = scale_area(pixels, width, height, {layout.columns, layout.rows * 2});
    }
    if (colours == TerminalColours::palette) {
        // Reduced here so that encode_cells compares colours as they are shown. append_colour
        // looks the entry up again and gets the same colour, as a palette colour is at distance 0
        // from itself.
        for (uint32_t& pixel : cells.pixels.pixels) {
            pixel = palette_colour(palette_index(pixel));
        }
    }
    return cells;
}

void encode_cells(CellPicture& before, const CellPicture& after, std::string& out) {
    const CellLayout& layout = after.layout;
    const TerminalColours colours = after.colours;
    const bool everything =
        !(before.layout == layout) || before.pixels.pixels.empty() || before.colours != colours;
    if (everything) {
        // The cleared screen is black: black cells need no drawing.
        out += "\033[0m";
        append_colour(out, 48, 0, colours);
        out += "\033[2J";
        before = CellPicture{layout,
                             Picture{after.pixels.width, after.pixels.height,
                                     std::vector<uint32_t>(after.pixels.pixels.size(), 0)},
                             colours};
    }
    uint32_t foreground = NO_COLOUR;
    // After a clear the background is known to be black. Otherwise earlier output, such as the
    // timeline, may have changed the colours, so neither is assumed.
    uint32_t background = everything ? 0 : NO_COLOUR;
    for (int row = 0; row < layout.rows; ++row) {
        int cursor = -1; // the column the cursor is at in this row, or -1 when elsewhere
        for (int column = 0; column < layout.columns; ++column) {
            const uint32_t upper =
                after.pixels.pixels[static_cast<size_t>(2 * row) * layout.columns + column];
            const uint32_t lower =
                after.pixels.pixels[static_cast<size_t>(2 * row + 1) * layout.columns + column];
            uint32_t& shown_upper =
                before.pixels.pixels[static_cast<size_t>(2 * row) * layout.columns + column];
            uint32_t& shown_lower =
                before.pixels.pixels[static_cast<size_t>(2 * row + 1) * layout.columns + column];
            // Compared with the colour last sent, not with the last frame's, so small steps add
            // up: a level fading from 100 through 99, 98 and 97 sends nothing, and 96, now 4 away,
            // is drawn.
            if (looks_same(upper, shown_upper) && looks_same(lower, shown_lower)) {
                continue;
            }
            if (cursor != column) {
                append_move(out, layout.top + row, layout.left + column);
            }
            // One colour needs only a space on that background, which saves the foreground
            // sequence and two of the block's three bytes.
            if (upper == lower) {
                if (background != lower) {
                    append_colour(out, 48, lower, colours);
                    background = lower;
                }
                out += ' ';
            } else {
                if (foreground != upper) {
                    append_colour(out, 38, upper, colours);
                    foreground = upper;
                }
                if (background != lower) {
                    append_colour(out, 48, lower, colours);
                    background = lower;
                }
                out += UPPER_HALF_BLOCK;
            }
            shown_upper = upper;
            shown_lower = lower;
            // Writing a cell moves the cursor one to the right, so a run of changed cells needs a
            // single move at its start.
            cursor = column + 1;
        }
    }
}
