/*
 * Plays the whole show in a fixed order: tables and flow state, the VBE mode, the fractal, the
 * burst, the fountain, the flow scene, and text mode again. If VBE is not detected or the mode
 * cannot be set, the run ends before any scene, with exit status 1 or 2.
 */
#include "driver/show.h"

#include <cstdio>
#include <cstring>

#include "scenes/burst.h"
#include "scenes/flow.h"
#include "scenes/fountain.h"
#include "scenes/fractal.h"
#include "scenes/tables.h"
#include "vbe/vbe.h"
#include "video/frame_buffer.h"
#include "video/play_frames.h"
#include "video/presentation.h"

namespace {
constexpr int HOLD_RETRACES = 70;
constexpr int BURST_FRAMES = 100;
constexpr int FLOW_FRAMES = 2000;

// The ends of a run that are not fatal errors.
constexpr int EXIT_SHOWN = 0;
constexpr int EXIT_NO_VBE = 1;
constexpr int EXIT_NO_MODE = 2;
} // namespace

int show::main() {
    build_plasma_field();
    flow_angle = 0.0f;
    flow_emit_index = 0;
    particle_limit = 10000;
    build_colour_table();

    if (!vbe_detect()) {
        return EXIT_NO_VBE;
    }
    const int mode_number = vbe_find_mode(320, 200, 32);
    if (!vbe_init_mode(mode_number)) {
        set_text_mode(3);
        std::printf("Cannot initialize mode 320x200x32 (without LFB)!\n");
        return EXIT_NO_MODE;
    }

    render_fractal(32, 500, -2.0f, 2.0f, -1.0f, 1.0f, 0.777f, 0.166f);
    burst_init();
    // The burst's first frame is drawn over a zeroed buffer, so nothing rendered before it shows
    // through.
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    burst_step();
    present_frame(FRAME_BYTES);

    // A key cuts short only this hold of at most 70 retraces; the scenes after it are still
    // started.
    for (int held = 0; held < HOLD_RETRACES;) {
        if (key_pressed()) {
            break;
        }
        wait_vertical_retrace();
        ++held;
    }

    play_frames(burst_step, BURST_FRAMES);
    fountain_run();
    // Gives the whole pool the same x, so the flow scene starts with no x value left by earlier
    // scenes.
    for (int i = 0; i < PARTICLE_POOL_SIZE; ++i) {
        ParticlePool[i].x = -1.0f;
    }
    play_frames(flow_step, FLOW_FRAMES);

    set_text_mode(3);
    return EXIT_SHOWN;
}
