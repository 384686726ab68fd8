#pragma once
#include <cstdint>
#include <string_view>

#include "host/image/picture.h"

// A 5 x 7 font built in, for labels on generated pictures and over the shown picture: digits,
// capital letters (small ones are drawn as capitals) and a little punctuation. Characters
// outside it are left blank.
constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int GLYPH_ADVANCE = GLYPH_WIDTH + 1;

int text_width(std::string_view text, int scale);
// Draws `text` with its top left corner at (x, y); what falls outside the picture is clipped.
void draw_text(Picture& picture, int x, int y, std::string_view text, uint32_t colour, int scale);
