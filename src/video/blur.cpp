#include "video/frame_buffer.h"

alignas(64) uint32_t FrameBuffer[FRAME_PIXELS];

namespace {
constexpr uint32_t CHANNEL_MASK = 0xFCFCFC;
constexpr int FIRST_BLURRED = SCREEN_WIDTH + 1;
constexpr int LAST_BLURRED = FRAME_PIXELS - SCREEN_WIDTH - 2;
} // namespace

void blur_frame() {
    for (int column = 0; column < SCREEN_WIDTH; ++column) {
        FrameBuffer[column] = 0;
        FrameBuffer[FRAME_PIXELS - SCREEN_WIDTH + column] = 0;
    }
    for (int row = 0; row < SCREEN_HEIGHT; ++row) {
        FrameBuffer[row * SCREEN_WIDTH] = 0;
        FrameBuffer[row * SCREEN_WIDTH + SCREEN_WIDTH - 1] = 0;
    }
    // One forward pass in place: the left neighbour is the value just written, so it is kept in a
    // register; the channel sums cannot carry into each other after the mask, and integer addition
    // is associative, so adding the left neighbour last changes no bit.
    uint32_t* pixels = FrameBuffer;
    uint32_t left = pixels[FIRST_BLURRED - 1];
    for (int i = FIRST_BLURRED; i <= LAST_BLURRED; ++i) {
        const uint32_t others = (pixels[i - SCREEN_WIDTH] & CHANNEL_MASK) +
                                (pixels[i + SCREEN_WIDTH] & CHANNEL_MASK) +
                                (pixels[i + 1] & CHANNEL_MASK);
        left = ((left & CHANNEL_MASK) + others) >> 2;
        pixels[i] = left;
    }
}
