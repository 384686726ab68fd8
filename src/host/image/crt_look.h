#pragma once
#include <cstdint>
#include <optional>

#include "host/image/picture.h"
#include "host/image/window_layout.h"

// The picture as a 70 Hz VGA monitor showed it. A 200-line mode is sent double-scanned, each
// card line twice, and up close the beam's lines show as bright lines with darker ones between
// (scan lines); the beam's spot also spreads a little sideways, so a lit pixel glows into the
// dark ones beside it. Here each card line becomes two monitor lines, the second darker, and
// every pixel glows slightly into its neighbouring columns. Only whole-number scales: every
// card pixel `columns` wide and every monitor line `rows` tall, so that all the lines look
// alike.
struct CrtScale {
    int columns = 1; // output columns per card pixel
    int rows = 1;    // output rows per monitor line
};

constexpr int MONITOR_LINES_PER_CARD_LINE = 2;

// One card row of `width` pixels as its two monitor lines: `bright` and `dark` each receive
// width * columns words.
void crt_lines(const uint32_t* card_row, int width, int columns, uint32_t* bright, uint32_t* dark);

// The whole picture: width * columns by height * 2 * rows.
Picture crt_picture(const uint32_t* pixels, int width, int height, CrtScale scale);

// The largest CRT picture of a `picture` that fits `area` at whole-number scales, as near the
// shape `aspect` as they allow, centred; nullopt when not even one output pixel per card column
// and monitor line fits.
struct CrtPlacement {
    Placement at;
    CrtScale scale;
};
std::optional<CrtPlacement> place_crt_picture(PixelSize area, PixelSize picture, Ratio aspect);
