#pragma once
#include <cstdint>

// The off-screen image every scene draws into: 320 x 200 words of 0x00RRGGBB, row-major.
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int FRAME_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int FRAME_BYTES = FRAME_PIXELS * 4;

extern uint32_t FrameBuffer[FRAME_PIXELS];

// Zeroes the border, then blurs the image in place in one forward pass (trails fade from it).
void blur_frame();
