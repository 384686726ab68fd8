#include "video/blur_forms.h"

#if TRAILS_BLUR_WASM
#include <wasm_simd128.h>

namespace {
// The weights 4^j of pixels 1, 2 and 3, 4, read through volatile: as constants, the compiler
// turns the multiply into a shift per lane, which WebAssembly lacks.
alignas(16) const int16_t WEIGHTS_12[8] = {4, 4, 4, 4, 16, 16, 16, 16};
alignas(16) const int16_t WEIGHTS_34[8] = {64, 64, 64, 64, 256, 256, 256, 256};

v128_t weights(const int16_t* lanes) {
    return *reinterpret_cast<const volatile v128_t*>(lanes);
}

// Pixels `first` to `last` one by one, from the blurred pixel before them; returns the last.
// Not inlined, so that the compiler, which knows how many there are, does not copy the pixel's
// code for each of them into the page.
[[gnu::noinline]] uint32_t blur_pixels(uint32_t* pixels, int first, int last) {
    uint32_t left = pixels[first - 1];
    for (int i = first; i <= last; ++i) {
        left = blurred_pixel(pixels, i, left);
        pixels[i] = left;
    }
    return left;
}
} // namespace

// blur_sse2()'s blocks in WebAssembly's own vectors. It has no shift by lane, so a shift by 4^j
// in the lanes of two pixels is two shifts and a blend of the register's halves.
void blur_wasm(uint32_t* pixels) {
    clear_blur_border(pixels);
    constexpr int BLOCK = 4;
    // The run from its first block, a multiple of BLOCK.
    const int i = (FIRST_BLURRED + BLOCK - 1) / BLOCK * BLOCK;
    const uint32_t left = blur_pixels(pixels, FIRST_BLURRED, i - 1);

    const v128_t mask = wasm_u32x4_splat(BLUR_CHANNEL_MASK);
    const v128_t zero = wasm_i32x4_splat(0);
    const v128_t weights_12 = weights(WEIGHTS_12);
    const v128_t weights_34 = weights(WEIGHTS_34);
    // x0 of the next block in both pixels' lanes.
    v128_t carry = wasm_u16x8_extend_low_u8x16(wasm_u32x4_splat(left));

    // Addressed from the row above, every load and the store are at fixed offsets after it, which
    // WebAssembly's loads carry in the instruction.
    const uint32_t* const last_above = pixels + LAST_BLURRED - (BLOCK - 1) - SCREEN_WIDTH;
    uint32_t* above = pixels + i - SCREEN_WIDTH;
    const auto sums_at = [mask](const uint32_t* block_above) {
        const auto load = [block_above](int at) { return wasm_v128_load(block_above + at); };
        return wasm_i32x4_add(wasm_i32x4_add(wasm_v128_and(load(0), mask),
                                             wasm_v128_and(load(2 * SCREEN_WIDTH), mask)),
                              wasm_v128_and(load(SCREEN_WIDTH + 1), mask));
    };
    const auto blur_block = [&](v128_t sums, uint32_t* here) {
        const v128_t a = wasm_u32x4_shr(sums, 2);
        const v128_t a12 = wasm_u16x8_extend_low_u8x16(a);
        const v128_t a34 = wasm_u16x8_extend_high_u8x16(a);
        // T for pixels 1, 2 and 3, 4: the weighted terms, then their running sums.
        v128_t t12 = wasm_i16x8_mul(a12, weights_12);
        v128_t t34 = wasm_i16x8_mul(a34, weights_34);
        t12 = wasm_i16x8_add(t12, wasm_i64x2_shuffle(zero, t12, 0, 2));
        t34 = wasm_i16x8_add(wasm_i16x8_add(t34, wasm_i64x2_shuffle(zero, t34, 0, 2)),
                             wasm_i64x2_shuffle(t12, t12, 1, 1));
        const v128_t v12 = wasm_i16x8_add(t12, carry);
        const v128_t v34 = wasm_i16x8_add(t34, carry);
        const v128_t x12 = wasm_i64x2_shuffle(wasm_u16x8_shr(v12, 2), wasm_u16x8_shr(v12, 4), 0, 3);
        const v128_t x4 = wasm_u16x8_shr(v34, 8);
        const v128_t x34 = wasm_i64x2_shuffle(wasm_u16x8_shr(v34, 6), x4, 0, 3);
        wasm_v128_store(here, wasm_u8x16_narrow_i16x8(x12, x34));
        carry = wasm_i64x2_shuffle(x4, x4, 1, 1); // x4 in both halves, as x0 of the next block
    };
    // Zero inputs after a zero pixel blur to zero: the black of the picture costs one test for
    // four blocks, as in the native forms.
    constexpr int GROUP = 4;
    for (; above + (GROUP - 1) * BLOCK <= last_above; above += GROUP * BLOCK) {
        v128_t sums[GROUP];
        v128_t inputs = carry;
        for (int k = 0; k < GROUP; ++k) {
            sums[k] = sums_at(above + k * BLOCK);
            inputs = wasm_v128_or(inputs, sums[k]);
        }
        uint32_t* const here = above + SCREEN_WIDTH;
        if (!wasm_v128_any_true(inputs)) {
            for (int k = 0; k < GROUP; ++k) {
                wasm_v128_store(here + k * BLOCK, zero);
            }
            continue;
        }
        for (int k = 0; k < GROUP; ++k) {
            blur_block(sums[k], here + k * BLOCK);
        }
    }

    // The last few blocks' pixels one by one.
    blur_pixels(pixels, static_cast<int>(above - pixels) + SCREEN_WIDTH, LAST_BLURRED);
}
#endif
