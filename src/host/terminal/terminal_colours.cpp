/*
 * Sorts terminals into direct colour, palette or none by two strings, and converts between 24-bit
 * colours and entries of the 256-colour palette. palette_index proposes one cube entry and one
 * grey entry, turns both back into colours with palette_colour and keeps the nearer one. Nothing
 * here holds state between calls.
 */
#include "host/terminal/terminal_colours.h"

#include <cstdlib>
#include <string_view>

namespace {
constexpr int CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255};
constexpr int FIRST_CUBE = 16;
constexpr int FIRST_GREY = 232;

// Returns the index of the level, not the level itself. On a tie the darker one stays: 115 is 20
// away from both 95 and 135 and gives 1.
int nearest_level(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(value - CUBE_LEVELS[i]) < std::abs(value - CUBE_LEVELS[best])) {
            best = i;
        }
    }
    return best;
}

int distance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}
} // namespace

std::optional<TerminalColours> terminal_colours(const char* term, const char* colorterm) {
    const std::string_view name = term != nullptr ? term : "";
    if (name.empty() || name == "dumb") {
        return std::nullopt;
    }
    const std::string_view depth = colorterm != nullptr ? colorterm : "";
    if (depth == "truecolor" || depth == "24bit" ||
        (name.size() > 7 && name.substr(name.size() - 7) == "-direct")) {
        return TerminalColours::direct;
    }
    return TerminalColours::palette;
}

// Needs an index from 16 up: a lower one makes the cube coordinates negative and reads outside
// CUBE_LEVELS.
uint32_t palette_colour(int index) {
    if (index >= FIRST_GREY) {
        const auto grey = static_cast<uint32_t>(8 + 10 * (index - FIRST_GREY));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - FIRST_CUBE;
    return static_cast<uint32_t>(CUBE_LEVELS[cube / 36]) << 16 |
           static_cast<uint32_t>(CUBE_LEVELS[cube / 6 % 6]) << 8 |
           static_cast<uint32_t>(CUBE_LEVELS[cube % 6]);
}

int palette_index(uint32_t colour) {
    const int r = static_cast<int>((colour >> 16) & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int b = static_cast<int>(colour & 0xFF);
    const int cube = FIRST_CUBE + 36 * nearest_level(r) + 6 * nearest_level(g) + nearest_level(b);
    // Adding 5 rounds to the nearest grey: 0x808080 gives (128 - 8 + 5) / 10 = 12, so entry 244,
    // an exact match that beats cube entry 102 (0x878787). White gives 25, held to 23.
    int step = ((r + g + b) / 3 - 8 + 5) / 10;
    step = step < 0 ? 0 : (step > 23 ? 23 : step);
    const int grey = FIRST_GREY + step;
    return distance(colour, palette_colour(grey)) < distance(colour, palette_colour(cube)) ? grey
                                                                                           : cube;
}
