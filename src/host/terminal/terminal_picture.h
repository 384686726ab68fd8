#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/image/picture.h"
#include "host/terminal/terminal_colours.h"

// The picture in character cells: each cell is an upper half block whose foreground is the
// upper pixel and whose background the lower one, so a cell (about twice as tall as wide)
// holds two square pixels.
struct CellLayout {
    int left = 0; // the picture's first column and row on the screen, from 0
    int top = 0;
    int columns = 0;
    int rows = 0;

    bool operator==(const CellLayout&) const = default;
};

// The largest picture of `aspect` that fits a terminal of `columns` x `rows`, centred.
CellLayout fit_cells(int columns, int rows, Ratio aspect);

// The colours of a picture laid out in cells: 2 * rows pixel rows of `columns` pixels, each
// one the terminal can show.
struct CellPicture {
    CellLayout layout;
    Picture pixels;
    TerminalColours colours = TerminalColours::direct;
};
CellPicture cells_of(const uint32_t* pixels, int width, int height, const CellLayout& layout,
                     TerminalColours colours);

// Appends to `out` the bytes that turn the screen from showing `before` into showing `after`;
// with no `before` (or another layout) every cell is drawn. Colours that moved by no more
// than a few levels are left as they are on the screen, where the difference cannot be seen
// but would cost bytes in every frame of a fading trail. `before` becomes what is now shown.
void encode_cells(CellPicture& before, const CellPicture& after, std::string& out);
