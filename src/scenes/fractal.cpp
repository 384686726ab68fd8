#include "scenes/fractal.h"

#include <cmath>
#include <cstdint>

#include "vbe/mode_info.h"
#include "video/frame_buffer.h"
#include "video/presentation.h"

namespace {
// Shifts a colour level into its field. A field wider than 8 bits gets the level's bits at its
// top, the way an 8-bit field does; a shift past bit 31 leaves nothing.
uint32_t pack_level(int32_t level, int mask_size, int field_position) {
    uint32_t bits;
    if (mask_size <= 8) {
        bits = static_cast<uint32_t>(level >> (8 - mask_size));
    } else if (mask_size - 8 < 32) {
        bits = static_cast<uint32_t>(level) << (mask_size - 8);
    } else {
        bits = 0;
    }
    return field_position < 32 ? bits << field_position : 0;
}

// The span is the sum of the absolute values of the truncated bounds. It is worked in double,
// which holds every such integer sum exactly, so a bound beyond the range of an int cannot
// overflow.
double span(float first, float second) {
    return std::fabs(std::trunc(static_cast<double>(first))) +
           std::fabs(std::trunc(static_cast<double>(second)));
}

// Steps until the point escapes or the steps run out; returns the steps left.
int32_t escape_count(float x0, float y0, int32_t iteration_limit, double escape_bound,
                     double c_real, double c_imag) {
    float zx = x0;
    float zy = y0;
    float sx = static_cast<float>(static_cast<double>(zx) * zx);
    float sy = static_cast<float>(static_cast<double>(zy) * zy);
    // At least one step is made; a limit below 1 would count down past 0 without end.
    int32_t n = iteration_limit < 1 ? 1 : iteration_limit;
    for (;;) {
        const auto real = static_cast<float>(static_cast<double>(sx) - sy - c_real);
        zy = static_cast<float>(2.0 * zx * zy - c_imag);
        zx = real;
        sx = static_cast<float>(static_cast<double>(zx) * zx);
        sy = static_cast<float>(static_cast<double>(zy) * zy);
        --n;
        if (static_cast<double>(sx) + sy > escape_bound) {
            return n;
        }
        if (n == 0) {
            return n;
        }
    }
}
} // namespace

void render_fractal(int32_t iteration_limit, int32_t escape_bound, float x_left, float x_right,
                    float y_top, float y_bottom, float c_real, float c_imag) {
    if (mode_info.XResolution <= 0 || mode_info.YResolution <= 0) {
        return;
    }
    const auto x_step = static_cast<float>(span(x_left, x_right) / mode_info.XResolution);
    const auto y_step = static_cast<float>(span(y_top, y_bottom) / mode_info.YResolution);
    const int32_t row_skip = mode_info.BytesPerScanLine / 4 - mode_info.XResolution;
    const auto bound = static_cast<double>(escape_bound);

    // A mode whose rows would run past the image (or, with a negative pitch, before it) is drawn
    // as far as it stays inside FrameBuffer.
    int64_t position = 0;
    for (int32_t j = 0; j < mode_info.YResolution; ++j) {
        if (key_pressed()) {
            return;
        }
        const auto y0 =
            static_cast<float>(static_cast<double>(y_top) + j * static_cast<double>(y_step));
        for (int32_t i = 0; i < mode_info.XResolution; ++i) {
            if (position < 0 || position >= FRAME_PIXELS) {
                return;
            }
            const auto x0 =
                static_cast<float>(static_cast<double>(x_left) + i * static_cast<double>(x_step));
            const int32_t n = escape_count(x0, y0, iteration_limit, bound, c_real, c_imag);
            const int32_t red = i * 256 / mode_info.XResolution;
            const int32_t green = j * 256 / mode_info.YResolution;
            // Wraps like the 32-bit register it was, for any iteration limit.
            const auto blue = static_cast<int32_t>(static_cast<uint32_t>(n) * 8u);
            FrameBuffer[position] =
                pack_level(red, mode_info.RedMaskSize, mode_info.RedFieldPosition) +
                pack_level(green, mode_info.GreenMaskSize, mode_info.GreenFieldPosition) +
                pack_level(blue, mode_info.BlueMaskSize, mode_info.BlueFieldPosition);
            ++position;
        }
        position += row_skip;
    }
}
