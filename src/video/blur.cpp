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
    // register. After the mask each channel of a four-way sum is a multiple of 4 below 1024, so
    // the channels never carry into each other and the sum may be formed in any order. That also
    // lets two pixels share one step of the chain: with t = m(left) + s0, the first pixel is
    // t >> 2, and its masked value m(t >> 2) is ((t >> 4) & 0x3F3F3F) << 2, so the second is
    // ((t >> 4) & 0x3F3F3F) + (s1 >> 2) exactly.
    uint32_t* pixels = FrameBuffer;
    uint32_t left = pixels[FIRST_BLURRED - 1];
    const auto others = [pixels](int i) {
        return (pixels[i - SCREEN_WIDTH] & CHANNEL_MASK) +
               (pixels[i + SCREEN_WIDTH] & CHANNEL_MASK) + (pixels[i + 1] & CHANNEL_MASK);
    };
    int i = FIRST_BLURRED;
    for (; i + 1 <= LAST_BLURRED; i += 2) {
        const uint32_t first = (left & CHANNEL_MASK) + others(i);
        pixels[i] = first >> 2;
        left = ((first >> 4) & 0x3F3F3F) + (others(i + 1) >> 2);
        pixels[i + 1] = left;
    }
    if (i <= LAST_BLURRED) {
        left = ((left & CHANNEL_MASK) + others(i)) >> 2;
        pixels[i] = left;
    }
}
