#include "video/blur_forms.h"

// The blur as it is defined: each pixel of the run in turn, from the one just written to its left.
void blur_reference(uint32_t* pixels) {
    clear_blur_border(pixels);
    uint32_t left = pixels[FIRST_BLURRED - 1];
    for (int i = FIRST_BLURRED; i <= LAST_BLURRED; ++i) {
        left = blurred_pixel(pixels, i, left);
        pixels[i] = left;
    }
}
