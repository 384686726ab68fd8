/*
 * Owns FrameBuffer and picks the blur that runs on it: AVX2 when it is built in and the processor
 * has it, otherwise the form fixed at build time. blur_frame() chooses on its first call and keeps
 * the choice.
 */
#include "platform/program_storage.h"
#include "video/blur_forms.h"

alignas(64) uint32_t FrameBuffer[FRAME_PIXELS];
PROGRAM_STORAGE(FrameBuffer);

namespace {
using BlurForm = void (*)(uint32_t* pixels);

BlurForm fastest_blur() {
#if TRAILS_BLUR_AVX2
    if (processor_has_avx2()) {
        return blur_avx2;
    }
#endif
#if TRAILS_BLUR_WASM
    return blur_wasm;
#elif TRAILS_BLUR_SSE2
    return blur_sse2;
#else
    return blur_portable;
#endif
}

BlurForm chosen_blur = nullptr;
} // namespace

#if TRAILS_BLUR_HANDING_OUT
// Pairs each form with its block width in pixels.
HandingOutForm handing_out_blur() {
#if TRAILS_BLUR_AVX2
    if (processor_has_avx2()) {
        return {8, blur_avx2_handing_out};
    }
#endif
    return {4, blur_sse2_handing_out};
}
#endif

// Blacks the outermost rows and columns; blur_avx2() calls it first, so edge pixels blur against
// zero neighbours.
void clear_blur_border(uint32_t* pixels) {
    for (int column = 0; column < SCREEN_WIDTH; ++column) {
        pixels[column] = 0;
        pixels[FRAME_PIXELS - SCREEN_WIDTH + column] = 0;
    }
    for (int row = 0; row < SCREEN_HEIGHT; ++row) {
        pixels[row * SCREEN_WIDTH] = 0;
        pixels[row * SCREEN_WIDTH + SCREEN_WIDTH - 1] = 0;
    }
}

void blur_frame() {
    if (chosen_blur == nullptr) {
        chosen_blur = fastest_blur();
    }
    chosen_blur(FrameBuffer);
}
