#include "video/play_frames.h"

#include "video/frame_buffer.h"
#include "video/presentation.h"

void play_frames(void (*step)(), int frame_limit) {
    int frame = 0;
    for (;;) {
        wait_vertical_retrace();
        if (key_pressed()) {
            return;
        }
        step();
        present_frame(FRAME_BYTES);
        blur_frame();
        ++frame;
        if (frame >= frame_limit) {
            return;
        }
    }
}
