#include "video/put_pixel.h"

#include "vbe/mode_info.h"
#include "video/frame_buffer.h"

// A position outside the image is dropped rather than written past FrameBuffer.
void put_pixel(int x, int y, uint32_t colour) {
    const int64_t index = int64_t{y} * mode_info.XResolution + x;
    if (index < 0 || index >= FRAME_PIXELS) {
        return;
    }
    FrameBuffer[index] = colour;
}
