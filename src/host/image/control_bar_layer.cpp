/*
 * Works out where the playback bar's parts lie, translates between window columns and scan-outs,
 * and draws the bar, the recording mark and notes on an overlay. `lay_out_control_bar` comes
 * first; its rectangles serve both the drawing and the lookup of a pointer's column, so the two
 * agree. Sizes are design pixels times `unit`. Each drawing function fills its background through
 * the layer and then overwrites pixels inside it, so later paint covers earlier.
 */
#include "host/image/control_bar_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/image/bitmap_font.h"

namespace {
constexpr uint32_t BACKGROUND = with_alpha(0x000000, 176);
constexpr uint32_t WHITE = with_alpha(0xFFFFFF, 255);
constexpr uint32_t LABEL = with_alpha(0xC8C8C8, 255);
constexpr uint32_t TRACK = with_alpha(0x505050, 255);
constexpr uint32_t PLAYED = with_alpha(0xFFD060, 255);
constexpr uint32_t MARK = with_alpha(0xFFFFFF, 255);
constexpr uint32_t RECORDING = with_alpha(0xE02020, 255);

// The bar's design, in its own pixels (each `unit` window pixels square).
constexpr int BAR_HEIGHT = 36;
constexpr int MARGIN = 6;
constexpr int LABEL_TOP = 3;
constexpr int TRACK_TOP = 14;
constexpr int TRACK_HEIGHT = 4;
constexpr int BUTTONS_TOP = 22;
constexpr int BUTTON_SIZE = 11;
constexpr int BUTTON_GAP = 6;
constexpr int SMALLEST_WIDTH = 200; // window pixels: below it, no bar

// Pixels set on the layer inside an area that was already added: they take no area of their own.
void paint(OverlayLayer& layer, Placement area, uint32_t argb) {
    // Clipped to the layer on all four sides; an area wholly outside gives empty loops. The colour
    // replaces what was there, alpha included, with no blending.
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, layer.pixels.width);
    const int bottom = std::min(area.y + area.height, layer.pixels.height);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            layer.pixels.at(x, y) = argb;
        }
    }
}

// A right-pointing triangle in `box` (left when `leftwards`).
void paint_triangle(OverlayLayer& layer, Placement box, bool leftwards, uint32_t argb) {
    const int half = box.height / 2;
    for (int row = 0; row < box.height; ++row) {
        const int from_middle = row < half ? half - row : row - half;
        // The row's length grows towards the middle. In a 9 by 9 box `half` is 4: row 0 gets 1
        // pixel, row 2 gets 9 * 2 / 4 = 4, row 4 all 9, and row 8 is back to 1. The inner `max`
        // avoids dividing by zero in a box one pixel high.
        const int length = std::max(1, box.width * (half - from_middle) / std::max(half, 1));
        const int x = leftwards ? box.x + box.width - length : box.x;
        paint(layer, {x, box.y + row, length, 1}, argb);
    }
}

void paint_button(OverlayLayer& layer, const ControlBarLayout& at, Placement box, int which,
                  bool paused) {
    const int u = at.unit;
    // A unit is left free on each side, so an 11-unit button has 9 units to draw in. The shapes
    // below are measured against those 9.
    const Placement inner{box.x + u, box.y + u, box.width - 2 * u, box.height - 2 * u};
    switch (which) {
    case 0: // step back: a bar and a triangle pointing back
        paint(layer, {inner.x, inner.y, 2 * u, inner.height}, WHITE);
        // The bar has units 0 and 1, unit 2 stays empty, and the triangle fills the remaining 6.
        paint_triangle(layer, {inner.x + 3 * u, inner.y, inner.width - 3 * u, inner.height}, true,
                       WHITE);
        break;
    case 1:
        // Shows what a press will do, not the present state: a triangle while paused, two bars
        // while playing.
        if (paused) {
            paint_triangle(layer, inner, false, WHITE);
        } else {
            // Of the 9 units the bars cover 1 to 3 and 5 to 7, leaving one between them and one at
            // either side.
            paint(layer, {inner.x + u, inner.y, 3 * u, inner.height}, WHITE);
            paint(layer, {inner.x + inner.width - 4 * u, inner.y, 3 * u, inner.height}, WHITE);
        }
        break;
    default: // step forward
        paint_triangle(layer, {inner.x, inner.y, inner.width - 3 * u, inner.height}, false, WHITE);
        paint(layer, {inner.x + inner.width - 2 * u, inner.y, 2 * u, inner.height}, WHITE);
        break;
    }
}

// Text in the bar: the font's glyphs, drawn on the layer's pixels.
void paint_text(OverlayLayer& layer, int x, int y, std::string_view text, uint32_t argb,
                int scale) {
    Picture& picture = layer.pixels;
    // The font draws on 0x00RRGGBB pictures; here the top byte is the alpha, which it keeps
    // since it only stores the colour given.
    draw_text(picture, x, y, text, argb, scale);
}
} // namespace

ControlBarLayout lay_out_control_bar(PixelSize window) {
    ControlBarLayout at;
    // Returns the layout as constructed, which `draw_control_bar` recognises by a bar without
    // width. The least height is 3 * 36 = 108 window pixels.
    if (window.width < SMALLEST_WIDTH || window.height < 3 * BAR_HEIGHT) {
        return at;
    }
    // The tighter dimension decides, in whole steps from 1 to 4: 1280 by 720 gives min(3, 3) = 3,
    // while 640 by 480 gives min(1, 2) = 1.
    const int u = std::clamp(std::min(window.width / 400, window.height / 240), 1, 4);
    at.unit = u;
    at.bar = {0, window.height - BAR_HEIGHT * u, window.width, BAR_HEIGHT * u};
    const int top = at.bar.y;
    at.track = {MARGIN * u, top + TRACK_TOP * u, window.width - 2 * MARGIN * u, TRACK_HEIGHT * u};
    // Taller than the track, to be easier to hit: from the bar's top down to 21 units. The buttons
    // start at 22, so the two areas never overlap.
    at.scrub = {at.track.x, top, at.track.width, (TRACK_TOP + TRACK_HEIGHT + 3) * u};
    const int buttons_y = top + BUTTONS_TOP * u;
    const int step = (BUTTON_SIZE + BUTTON_GAP) * u;
    at.back = {MARGIN * u, buttons_y, BUTTON_SIZE * u, BUTTON_SIZE * u};
    at.play = {at.back.x + step, buttons_y, BUTTON_SIZE * u, BUTTON_SIZE * u};
    at.forward = {at.play.x + step, buttons_y, BUTTON_SIZE * u, BUTTON_SIZE * u};
    // A fixed width from a sample text, so the field keeps its place while the speed changes.
    const int speed_width = text_width("0.25X", u) + 2 * u;
    at.speed = {window.width - MARGIN * u - speed_width, buttons_y, speed_width, BUTTON_SIZE * u};
    return at;
}

int64_t scan_out_at(const ControlBarLayout& layout, int x, int64_t show_scan_outs,
                    std::span<const ShowScene> marks) {
    // Also keeps `span` below from being zero, as it is a divisor.
    if (layout.track.width <= 1 || show_scan_outs <= 1) {
        return 0;
    }
    // Marks go first because a long show has several scan-outs to a column. With 1001 scan-outs on
    // a track 101 wide, a scene starting at 374 is drawn at column 37, but column 37 alone would
    // give 370. The first mark within one unit wins.
    for (const ShowScene& mark : marks) {
        if (std::abs(x - track_column(layout, mark.first_scan_out, show_scan_outs)) <=
            layout.unit) {
            return mark.first_scan_out;
        }
    }
    // A pointer dragged past either end of the track counts as being at that end.
    const int64_t column = std::clamp(x - layout.track.x, 0, layout.track.width - 1);
    // The nearest scan-out to the column, so that a mark's column gives back its scan-out.
    const int64_t last = show_scan_outs - 1;
    // Kept in 64 bits, so that the product of column and scan-out below has room.
    const int64_t span = layout.track.width - 1;
    return std::clamp<int64_t>((column * last + span / 2) / span, 0, last);
}

int track_column(const ControlBarLayout& layout, int64_t scan_out, int64_t show_scan_outs) {
    if (layout.track.width <= 1 || show_scan_outs <= 1) {
        return layout.track.x;
    }
    const int64_t last = show_scan_outs - 1;
    const int64_t span = layout.track.width - 1;
    const int64_t clamped = std::clamp<int64_t>(scan_out, 0, last);
    // Half the divisor is added to round to the nearest column: with 1001 scan-outs on a track 101
    // wide, 374 gives (37400 + 500) / 1000 = 37 and 375 gives 38.
    return layout.track.x + static_cast<int>((clamped * span + last / 2) / last);
}

void draw_control_bar(OverlayLayer& layer, const ControlBarLayout& at,
                      const ControlBarState& state) {
    if (at.bar.width <= 0) {
        return;
    }
    const int u = at.unit;
    layer.fill(at.bar, BACKGROUND);
    const int position = track_column(at, state.scan_out, state.show_scan_outs);
    paint(layer, at.track, TRACK);
    // The extra pixel includes the position's own column, so something shows as played even at
    // scan-out 0.
    paint(layer, {at.track.x, at.track.y, position - at.track.x + 1, at.track.height}, PLAYED);
    // Each scene: a tick where it starts and its name above, as far as the next one allows.
    for (size_t i = 0; i < state.scenes.size(); ++i) {
        const int x = track_column(at, state.scenes[i].first_scan_out, state.show_scan_outs);
        // The name may run to the next scene's tick, or to the track's end for the last scene.
        // This relies on the scenes being in order of their start.
        const int next =
            i + 1 < state.scenes.size()
                ? track_column(at, state.scenes[i + 1].first_scan_out, state.show_scan_outs)
                : at.track.x + at.track.width;
        paint(layer, {x, at.track.y - 3 * u, u, at.track.height + 3 * u}, MARK);
        std::string_view name = scene_label(state.scenes[i].name);
        const int room = (next - x - 3 * u) / (GLYPH_ADVANCE * u);
        // `room` is negative when two ticks nearly touch. It must be raised to 0 before the cast,
        // or it would become a huge length and the whole name would be drawn.
        if (room < static_cast<int>(name.size())) {
            name = name.substr(0, static_cast<size_t>(std::max(room, 0)));
        }
        paint_text(layer, x + 2 * u, at.bar.y + LABEL_TOP * u, name, LABEL, u);
    }
    // Painted after the ticks so that it stays visible on top of one. It starts a unit left of the
    // position and reaches two units above and below the track.
    paint(layer, {position - u, at.track.y - 2 * u, 3 * u, at.track.height + 4 * u}, WHITE);

    paint_button(layer, at, at.back, 0, state.paused);
    paint_button(layer, at, at.play, 1, state.paused);
    paint_button(layer, at, at.forward, 2, state.paused);

    // Scan-outs count from 0, so the total shown is the time of the last one.
    const std::string text = show_time(state.scan_out) + " / " +
                             show_time(state.show_scan_outs - 1) + "   #" +
                             std::to_string(state.scan_out) + (state.paused ? "   paused" : "");
    const int text_y = at.play.y + (at.play.height - GLYPH_HEIGHT * u) / 2;
    paint_text(layer, at.forward.x + at.forward.width + 2 * BUTTON_GAP * u, text_y, text, WHITE, u);
    const std::string speed = speed_text(state.speed);
    // Aligned to the right: the text ends one unit before the field's edge whatever its length.
    paint_text(layer, at.speed.x + at.speed.width - u - text_width(speed, u), text_y, speed, WHITE,
               u);
}

void draw_recording_mark(OverlayLayer& layer, int unit) {
    const int u = unit;
    // The square lies in the first 10 units with its margins, the text follows, and 4 units are
    // left behind it. The box is placed from its right edge, so this sum has to match the offsets
    // drawn below.
    const int width = 6 * u + 4 * u + text_width("REC", u) + 4 * u;
    const Placement box{layer.pixels.width - width - MARGIN * u, MARGIN * u, width, 11 * u};
    layer.fill(box, BACKGROUND);
    paint(layer, {box.x + 3 * u, box.y + 3 * u, 5 * u, 5 * u}, RECORDING);
    paint_text(layer, box.x + 10 * u, box.y + 2 * u, "REC", WHITE, u);
}

void draw_note(OverlayLayer& layer, int unit, std::string_view text) {
    const int u = unit;
    // The 6 spare units are 3 on each side of the text; the 11 in height leave 2 above and below
    // the 7-unit glyphs. A long text is not shortened here.
    const Placement box{MARGIN * u, MARGIN * u, text_width(text, u) + 6 * u, 11 * u};
    layer.fill(box, BACKGROUND);
    paint_text(layer, box.x + 3 * u, box.y + 2 * u, text, WHITE, u);
}

namespace {
// Holds for 0 to 99 only: a larger value would give a first character that is no digit. The
// callers pass remainders of 60 and 100.
std::string two_digits(int64_t value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// A minute has 6000 hundredths: 12345 gives 2 minutes, 123 % 60 = 3 seconds and 45 hundredths,
// written 2:03.45.
std::string minutes_and_seconds(int64_t hundredths) {
    return std::to_string(hundredths / 6000) + ":" + two_digits(hundredths / 100 % 60) + "." +
           two_digits(hundredths % 100);
}
} // namespace

// Rounded to hundredths before it is split, so 59.999 seconds reads 1:00.00 and not 0:60.00. A
// negative number, as the last scan-out of an empty show would be, counts as 0.
std::string show_time(int64_t scan_out) {
    return minutes_and_seconds(
        std::llround(seconds_at_scan_out(std::max<int64_t>(scan_out, 0)) * 100));
}

// The result is a view into `name`, so it is valid only as long as the text behind it.
std::string_view scene_label(std::string_view name) {
    return name.starts_with("the ") ? name.substr(4) : name;
}

std::string speed_text(double speed) {
    // As %g writes it (six significant digits, no trailing zeros) for the speeds there are, from
    // 1/4 to 4, without the floating-point printf the page would otherwise carry.
    const double scaled = std::nearbyint(speed * (speed < 1 ? 1e6 : 1e5));
    auto digits = static_cast<int64_t>(scaled);
    const int64_t units = speed < 1 ? 1000000 : 100000;
    std::string text = std::to_string(digits / units);
    digits %= units;
    if (digits != 0) {
        text += '.';
        // For 0.25 `digits` is 250000: place 100000 writes 2, place 10000 writes 5, and nothing is
        // left, giving "0.25x". Stopping at zero drops the trailing zeros, and at place 1 the
        // remainder is zero at the latest, so `place` never divides as 0.
        for (int64_t place = units / 10; digits != 0; place /= 10) {
            text += static_cast<char>('0' + digits / place);
            digits %= place;
        }
    }
    return text + "x";
}
