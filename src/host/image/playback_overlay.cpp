/*
 * Draws the pause line and the key list straight into a picture, changing its pixels. Both first
 * darken the rows they write on with dim, then put bitmap text on top; in the other order the text
 * would be darkened too. The key list takes its wording and order from hotkey_help and leaves out
 * what the caller does not offer.
 */
#include "host/image/playback_overlay.h"

#include <algorithm>
#include <string>

#include "host/image/bitmap_font.h"

namespace {
constexpr uint32_t TEXT_COLOUR = 0xFFFFFF;
constexpr uint32_t TITLE_COLOUR = 0xFFD060;
constexpr int MARGIN = 8;
constexpr int LINE_PITCH = GLYPH_HEIGHT + 4;
// The longest key texts, such as "Ctrl+Shift/Alt+F5", have 17 characters, which leaves two blank
// before the meaning. A longer one needs a wider column.
constexpr int KEYS_COLUMN_CHARACTERS = 19;

// Keeps 1 / 2^shift of every channel: the picture stays visible behind the text.
void dim(Picture& picture, int first_row, int rows, int shift) {
    // The shift pushes low bits of one channel into the top of the next, and the mask drops them.
    // With shift 2 it is 0x3F3F3F: 0x010000 becomes 0x004000 and then 0, not a trace of green.
    const uint32_t keep = (0xFFu >> shift) * 0x010101u;
    for (int y = std::max(first_row, 0); y < std::min(first_row + rows, picture.height); ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint32_t& pixel = picture.at(x, y);
            pixel = (pixel >> shift) & keep;
        }
    }
}

// Only for 0 to 99; a larger value would give a first character past '9'.
std::string two_digits(int64_t value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string status_text(int64_t scan_out) {
    // Rounded down: scan-out 2000 gives 2857 hundredths, shown as "#2000  0:28.57  PAUSED".
    const int64_t hundredths = scan_out * 100 / 70;
    // Appended piece by piece: g++ 12 at -O3 sees a false overflow in "#" + std::string.
    std::string text = "#";
    text += std::to_string(scan_out);
    text += "  ";
    text += std::to_string(hundredths / 6000);
    text += ':';
    text += two_digits(hundredths / 100 % 60);
    text += '.';
    text += two_digits(hundredths % 100);
    text += "  PAUSED";
    return text;
}
} // namespace

void draw_status_line(Picture& picture, int64_t scan_out) {
    const int top = picture.height - STATUS_LINE_ROWS;
    dim(picture, top, STATUS_LINE_ROWS, 2);
    draw_text(picture, 2, top + 1, status_text(scan_out), TEXT_COLOUR, 1);
}

void draw_key_help(Picture& picture, std::span<const Hotkey> offered) {
    dim(picture, 0, picture.height, 2);
    int lines = 0;
    // The lines are counted before anything is drawn because the block's height decides where it
    // starts. The test must stay the same as in the drawing loop below, or the list would sit off
    // centre.
    for (const HotkeyHelp& help : hotkey_help()) {
        lines += std::find(offered.begin(), offered.end(), help.hotkey) != offered.end();
    }
    // The title, a gap, the keys, a gap, the last line.
    int y = (picture.height - (lines + 4) * LINE_PITCH) / 2;
    draw_text(picture, MARGIN, y, "Keys", TITLE_COLOUR, 1);
    y += 2 * LINE_PITCH;
    const int meaning_x = MARGIN + KEYS_COLUMN_CHARACTERS * GLYPH_ADVANCE;
    for (const HotkeyHelp& help : hotkey_help()) {
        if (std::find(offered.begin(), offered.end(), help.hotkey) == offered.end()) {
            continue;
        }
        draw_text(picture, MARGIN, y, help.keys, TEXT_COLOUR, 1);
        draw_text(picture, meaning_x, y, help.meaning, TEXT_COLOUR, 1);
        y += LINE_PITCH;
    }
    y += LINE_PITCH;
    draw_text(picture, MARGIN, y, "Any other key", TEXT_COLOUR, 1);
    draw_text(picture, meaning_x, y, "ends the show", TEXT_COLOUR, 1);
}
