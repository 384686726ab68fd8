#pragma once
#include <cstdint>

// Stores one pixel of FrameBuffer, rows as long as the display mode's XResolution.
void put_pixel(int x, int y, uint32_t colour);
