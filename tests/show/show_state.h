#pragma once
#include <cstdint>
#include <cstring>

#include "scenes/fractal.h"
#include "vbe/mode_info.h"
#include "video/frame_buffer.h"

// The mode the show runs in: 320 x 200, no gap between rows, 8-bit fields at 16, 8 and 0.
inline void use_standard_mode() {
    mode_info = ModeInfoBlock{};
    mode_info.XResolution = 320;
    mode_info.YResolution = 200;
    mode_info.BytesPerScanLine = 1280;
    mode_info.BitsPerPixel = 32;
    mode_info.RedMaskSize = 8;
    mode_info.RedFieldPosition = 16;
    mode_info.GreenMaskSize = 8;
    mode_info.GreenFieldPosition = 8;
    mode_info.BlueMaskSize = 8;
    mode_info.BlueFieldPosition = 0;
}

// The opening picture, drawn with the arguments of the show.
inline void render_show_fractal() {
    render_fractal(32, 500, -2.0f, 2.0f, -1.0f, 1.0f, 0.777f, 0.166f);
}

inline void fill_frame(uint32_t value) {
    for (uint32_t& pixel : FrameBuffer) {
        pixel = value;
    }
}

inline void clear_frame() {
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
}

inline uint32_t pixel_at(int column, int row) {
    return FrameBuffer[row * 320 + column];
}
