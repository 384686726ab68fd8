#pragma once
#include <cstdint>

#include "video/frame_buffer.h"

// The blur in every form this build carries. Each one zeroes the border of a 320 x 200 image and
// blurs it in place, pixel for pixel the same; blur_frame() runs the fastest one the processor
// has. The straightforward form is the reference the others are checked against.

constexpr uint32_t BLUR_CHANNEL_MASK = 0xFCFCFC;
// The run: one forward pass over these indices, the left neighbour already blurred.
constexpr int FIRST_BLURRED = SCREEN_WIDTH + 1;
constexpr int LAST_BLURRED = FRAME_PIXELS - SCREEN_WIDTH - 2;

void clear_blur_border(uint32_t* pixels);

// One pixel of the run from its left neighbour's new value.
inline uint32_t blurred_pixel(const uint32_t* pixels, int i, uint32_t left) {
    return ((left & BLUR_CHANNEL_MASK) + (pixels[i - SCREEN_WIDTH] & BLUR_CHANNEL_MASK) +
            (pixels[i + SCREEN_WIDTH] & BLUR_CHANNEL_MASK) + (pixels[i + 1] & BLUR_CHANNEL_MASK)) >>
           2;
}

// The vector forms' start: the run pixel by pixel up to the first index that is a multiple of
// `block`, which it returns; `left` is then that index's left neighbour, blurred.
inline int blur_up_to_block(uint32_t* pixels, int block, uint32_t& left) {
    left = pixels[FIRST_BLURRED - 1];
    int i = FIRST_BLURRED;
    for (; i % block != 0; ++i) {
        left = blurred_pixel(pixels, i, left);
        pixels[i] = left;
    }
    return i;
}

// The vector forms' end: the run pixel by pixel from `i`, after their last block.
inline void blur_after_blocks(uint32_t* pixels, int i) {
    for (uint32_t left = pixels[i - 1]; i <= LAST_BLURRED; ++i) {
        left = blurred_pixel(pixels, i, left);
        pixels[i] = left;
    }
}

void blur_reference(uint32_t* pixels);
void blur_portable(uint32_t* pixels);

#if defined(__SSE2__)
#define TRAILS_BLUR_SSE2 1
void blur_sse2(uint32_t* pixels);
#endif

#if defined(__wasm_simd128__)
#define TRAILS_BLUR_WASM 1
void blur_wasm(uint32_t* pixels);
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRAILS_BLUR_AVX2 1
// Only where processor_has_avx2().
void blur_avx2(uint32_t* pixels);
bool processor_has_avx2();
#endif

// The processor's own vector forms can also present the frame as they blur it: each block reads
// the row below it as it was before the run reaches it, and hands it on to display memory. Such a
// form blurs the blocks from `begin` to `end` (multiples of its block, within the run), `left`
// being the blurred pixel before `begin` and then the one before `end`; below[k] receives the
// unblurred pixels[begin + SCREEN_WIDTH + k].
#if TRAILS_BLUR_SSE2 && !defined(__wasm__)
#define TRAILS_BLUR_HANDING_OUT 1
using HandingOutBlur = void (*)(uint32_t* pixels, int begin, int end, uint32_t& left,
                                uint32_t* below);
struct HandingOutForm {
    int block;
    HandingOutBlur blur;
};
void blur_sse2_handing_out(uint32_t* pixels, int begin, int end, uint32_t& left, uint32_t* below);
#if TRAILS_BLUR_AVX2
void blur_avx2_handing_out(uint32_t* pixels, int begin, int end, uint32_t& left, uint32_t* below);
#endif
// The form of the one blur_frame() runs.
HandingOutForm handing_out_blur();
#endif
