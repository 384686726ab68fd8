#include "video/blur_forms.h"

// Plain integer code for builds without vector units. Masked channels never carry into each
// other, so two pixels share one step of the chain (docs/performance.md, the blur).
void blur_portable(uint32_t* pixels) {
    clear_blur_border(pixels);
    uint32_t left = pixels[FIRST_BLURRED - 1];
    const auto others = [pixels](int i) {
        return (pixels[i - SCREEN_WIDTH] & BLUR_CHANNEL_MASK) +
               (pixels[i + SCREEN_WIDTH] & BLUR_CHANNEL_MASK) + (pixels[i + 1] & BLUR_CHANNEL_MASK);
    };
    int i = FIRST_BLURRED;
    for (; i + 1 <= LAST_BLURRED; i += 2) {
        const uint32_t first = (left & BLUR_CHANNEL_MASK) + others(i);
        pixels[i] = first >> 2;
        left = ((first >> 4) & 0x3F3F3F) + (others(i + 1) >> 2);
        pixels[i + 1] = left;
    }
    if (i <= LAST_BLURRED) {
        pixels[i] = blurred_pixel(pixels, i, left);
    }
}
