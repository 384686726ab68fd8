/*
 * Calls step() once per retrace until a key is waiting or frame_limit frames have gone out. The
 * limit is tested after the frame, so 0 still allows one.
 */
#include "video/play_frames.h"

#include "video/blur_forms.h"
#include "video/present_and_blur.h"
#include "video/presentation.h"

void play_frames(void (*step)(), int frame_limit) {
    int frame = 0;
    for (;;) {
        wait_vertical_retrace();
        if (key_pressed()) {
            return;
        }
        step();
#if TRAILS_BLUR_HANDING_OUT
        present_and_blur_frame();
#else
        present_frame(FRAME_BYTES);
        blur_frame();
#endif
        ++frame;
        if (frame >= frame_limit) {
            return;
        }
    }
}
